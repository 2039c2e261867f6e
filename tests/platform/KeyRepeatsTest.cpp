#include "platform/KeyRepeats.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// What a window was handed: each press, flagged as a repeat or not.
class PressRecorder final : public QWindow
{
public:
    std::vector<bool> repeats;
    QList<int> keys;
    QStringList texts;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        repeats.push_back(event->isAutoRepeat());
        keys.append(event->key());
        texts.append(event->text());
        event->accept();
    }
};

// One key event as the display server sends it: the physical key's code (0: made by a program),
// its millisecond, and whether it came flagged as a repeat.
struct Key {
    bool press;
    quint32 code;
    quint64 time;
    bool flagged = false;
};

constexpr quint32 deleteCode = 119;
constexpr quint32 sCode = 39;

Key press(quint32 code, quint64 time, bool flagged = false)
{
    return {true, code, time, flagged};
}

Key release(quint32 code, quint64 time, bool flagged = false)
{
    return {false, code, time, flagged};
}

} // namespace

// Every key event of the sequence goes to a window through the filter as the application
// installs it; the window sees each press once, flagged as a repeat exactly when it repeats a
// held key.
TEST(KeyRepeatFilter, FlagsThePressOfAReleaseAndPressPairAsARepeat)
{
    const struct {
        const char* what;
        std::vector<Key> keys;
        std::vector<bool> repeats; // one per press
    } cases[] = {
        {"held: each repeat a release and a press at one millisecond",
            {press(deleteCode, 100), release(deleteCode, 760), press(deleteCode, 760), release(deleteCode, 800),
                press(deleteCode, 800), release(deleteCode, 950)},
            {false, true, true}},
        {"let go, then pressed again a moment later",
            {press(deleteCode, 100), release(deleteCode, 180), press(deleteCode, 400), release(deleteCode, 470)},
            {false, false}},
        {"another key between the release and the press",
            {press(deleteCode, 100), release(deleteCode, 760), press(sCode, 760), press(deleteCode, 760)},
            {false, false, false}},
        {"another key's release between them",
            {press(deleteCode, 100), press(sCode, 300), release(deleteCode, 760), release(sCode, 760),
                press(deleteCode, 760)},
            {false, false, false}},
        {"a pair of another key at the same millisecond",
            {press(deleteCode, 100), release(deleteCode, 760), press(sCode, 760)}, {false, false}},
        {"typed by a script: pressed, let go and pressed again within one millisecond",
            {press(deleteCode, 100), release(deleteCode, 100), press(deleteCode, 100)}, {false, false}},
        {"flagged already",
            {press(deleteCode, 100), release(deleteCode, 760, true), press(deleteCode, 760, true)},
            {false, true}},
        {"made by a program, without a key code",
            {press(0, 100), release(0, 760), press(0, 760)}, {false, false}},
    };
    for (const auto& c : cases) {
        KeyRepeatFilter filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        PressRecorder window;
        for (const Key& key : c.keys) {
            // Every event says Delete: the filter tells keys apart by their physical code.
            QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier,
                key.code, 0, 0, QStringLiteral("\x7f"), key.flagged);
            event.setTimestamp(key.time);
            event.ignore();
            QCoreApplication::sendEvent(&window, &event);
            if (key.press)
                EXPECT_TRUE(event.isAccepted()) << c.what << ": the window's answer comes back";
        }
        EXPECT_EQ(window.repeats, c.repeats) << c.what;
        EXPECT_EQ(window.keys, QList<int>(qsizetype(c.repeats.size()), Qt::Key_Delete)) << c.what;
        EXPECT_EQ(window.texts, QStringList(qsizetype(c.repeats.size()), QStringLiteral("\x7f"))) << c.what;
        QCoreApplication::instance()->removeEventFilter(&filter);
    }
}
