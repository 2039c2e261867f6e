#pragma once

#include "AudioFakes.h"
#include "motion/Feedback.h"
#include "motion/SystemSounds.h"
#include "motion/Tones.h"
#include "platform/Haptics.h"
#include "platform/Preferences.h"

#include <QStringList>
#include <QTemporaryDir>

// Puts feedback on recording outputs for its lifetime, with sounds on in the notes style, and tells
// what was played as tone names ("note 1", "thump", "undo 0", "clear [0, 5]", "problem") in order.
// The tones are rendered but never reach a device.
class FeedbackRecorder
{
public:
    FeedbackRecorder()
    {
        m_preferences.setValue("soundEffects", true);
        m_preferences.setValue("soundStyle", "notes");
        m_preferences.setValue("haptics", false);
    }

    QStringList played() const
    {
        QStringList names;
        for (const RecordingAudioEngine::Played& sound : m_engine->played) {
            for (const QString& name : m_tones.cachedNames()) {
                if (m_tones.cached(name) == sound.samples)
                    names.append(name);
            }
        }
        return names;
    }
    // The named sounds of the classic style that were played, in order.
    QStringList soundsPlayed()
    {
        QStringList names;
        for (const RecordingAudioEngine::Played& sound : m_soundEngine->played) {
            for (const QString& name : SystemSounds::names()) {
                if (m_sounds.samples(name) == sound.samples)
                    names.append(name);
            }
        }
        return names;
    }
    void clear()
    {
        m_engine->played.clear();
        m_soundEngine->played.clear();
    }
    // The settings the feedback reads.
    Preferences& preferences() { return m_preferences; }

private:
    QTemporaryDir m_dir;
    Preferences m_preferences {m_dir.filePath("feel.ini")};
    Haptics m_haptics;
    RecordingAudioEngine* m_engine = new RecordingAudioEngine;
    Tones m_tones {std::unique_ptr<AudioEngine>(m_engine), m_preferences, std::make_unique<ManualDelay>()};
    RecordingAudioEngine* m_soundEngine = new RecordingAudioEngine;
    SystemSounds m_sounds {std::unique_ptr<AudioEngine>(m_soundEngine), std::make_unique<ManualDelay>()};
    ScopedFeedbackOutputs m_outputs {{&m_preferences, &m_haptics,
        [this]() -> SystemSounds& { return m_sounds; }, [this]() -> Tones& { return m_tones; }}};
};
