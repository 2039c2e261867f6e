#pragma once

#include "TestSupport.h"
#include "model/MoveRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

// The moves log's lines that record what was done (each file's line, as always), and apart from
// them those that announce steps before they start or say that announced steps were not done.

inline bool isAnnouncement(const MoveRecord& record)
{
    return !record.intended.isEmpty() || !record.notDone.isEmpty();
}

// Every complete line: one still being written by another thread is not read yet.
inline QList<MoveRecord> completeLines()
{
    QList<QByteArray> lines = readFile(journalPath()).split('\n');
    lines.removeLast();
    QList<MoveRecord> records;
    for (const QByteArray& line : std::as_const(lines))
        records.append(moveRecordFromJson(QJsonDocument::fromJson(line).object()));
    return records;
}

inline QList<MoveRecord> recordedLines()
{
    QList<MoveRecord> records = completeLines();
    records.removeIf(isAnnouncement);
    return records;
}

inline QList<MoveRecord> announcementLines()
{
    QList<MoveRecord> records = completeLines();
    records.removeIf([](const MoveRecord& record) { return !isAnnouncement(record); });
    return records;
}

// Every step the log records as done, in order.
inline QList<MoveStep> recordedSteps()
{
    QList<MoveStep> steps;
    for (const MoveRecord& record : recordedLines())
        steps += record.steps;
    return steps;
}

// The steps announced, and those said not to be done, in order.
inline QList<MoveStep> stepsOf(const QList<IntendedStep>& intended)
{
    QList<MoveStep> steps;
    for (const IntendedStep& each : intended)
        steps.append(each.step);
    return steps;
}
inline QList<MoveStep> announcedSteps()
{
    QList<MoveStep> steps;
    for (const MoveRecord& record : announcementLines())
        steps += stepsOf(record.intended);
    return steps;
}
inline QList<MoveStep> notDoneSteps()
{
    QList<MoveStep> steps;
    for (const MoveRecord& record : announcementLines())
        steps += stepsOf(record.notDone);
    return steps;
}
