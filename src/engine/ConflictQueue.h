#pragma once

#include "engine/TriageRecords.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// A sorting model's name clashes: the prompt shown (one at a time), the prompts waiting behind
// it, and the files whose clash is being compared or waits for an answer (their cards are not
// filed again meanwhile). The model's filing finds the clashes and carries out the answers.
//
// A part of its model (its child), on the main thread.
class ConflictQueue : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<ConflictPrompt>& shown() const { return m_shown; }
    void setShown(const std::optional<ConflictPrompt>& prompt);
    QList<ConflictPrompt>& waiting() { return m_waiting; }
    // Shows the next waiting prompt when none is shown, after `pause` unless it is zero.
    void showNext(std::chrono::milliseconds pause);

    const QSet<QString>& checkingIDs() const { return m_checkingIDs; }
    void setCheckingIDs(const QSet<QString>& ids);
    void stopChecking(const QString& url);

signals:
    void shownChanged();
    void checkingIDsChanged();

private:
    std::optional<ConflictPrompt> m_shown;
    QList<ConflictPrompt> m_waiting;
    QSet<QString> m_checkingIDs;
};
