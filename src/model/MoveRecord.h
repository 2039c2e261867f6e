#pragma once

#include "platform/ItemIdentity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One reversible file operation. Paths are absolute local paths.
struct MoveStep
{
    enum class Kind {
        moved, // the item at `first` now lies at `second`
        trashed, // the item at `first` now lies in the Trash at `second`
        offloaded, // the item at `first` was removed after its verified copy at `second`
        removedDirectory, // the empty folder at `first` was removed
    };

    Kind kind = Kind::moved;
    QString first;
    QString second;

    friend bool operator==(const MoveStep&, const MoveStep&) = default;

    static MoveStep moved(const QString& from, const QString& to) { return {Kind::moved, from, to}; }
    static MoveStep trashed(const QString& original, const QString& trashURL)
    {
        return {Kind::trashed, original, trashURL};
    }
    static MoveStep offloaded(const QString& original, const QString& copy)
    {
        return {Kind::offloaded, original, copy};
    }
    static MoveStep removedDirectory(const QString& url) { return {Kind::removedDirectory, url, {}}; }
};

size_t qHash(const MoveStep& step, size_t seed = 0) noexcept;

// A step announced in the moves log before it is carried out, or undone (see MoveIntents.h), with
// the item that moves in it as it was then.
struct IntendedStep
{
    MoveStep step;
    bool undo = false;
    std::optional<ItemIdentity> item = {};

    friend bool operator==(const IntendedStep&, const IntendedStep&) = default;
};

// One user action on files: the unit of undo and one line of the moves log.
struct MoveRecord
{
    QUuid id;
    QDateTime date;
    QString summary;
    QList<MoveStep> steps;
    // A line of a record without steps may announce steps about to be carried out by the process
    // `run`, or say that steps so announced were not carried out.
    QList<IntendedStep> intended = {};
    QUuid run = {};
    QList<IntendedStep> notDone = {};

    friend bool operator==(const MoveRecord&, const MoveRecord&) = default;

    // A record of steps just carried out: a fresh id and the current time.
    static MoveRecord make(const QString& summary, const QList<MoveStep>& steps);
};

// The moves log's line for a record, without the line feed.
QByteArray encodeJournalLine(const MoveRecord& record);
MoveRecord moveRecordFromJson(const QJsonValue& value); // throws DecodeError
MoveStep moveStepFromJson(const QJsonValue& value); // throws DecodeError

// Appends the record as one line to "moves.jsonl" in the home folder and syncs it to the disk.
// Never throws; a failure prints the one console line and the action that made the record still
// stands. Safe on any thread: file tasks call it from their workers as each step completes.
void appendToJournal(const MoveRecord& record);
QString journalPath();

// The file URL text of a local path, as the moves log writes it.
QString fileUrlText(const QString& path);
