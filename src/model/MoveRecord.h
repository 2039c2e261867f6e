#pragma once

#include "platform/Failure.h"
#include "platform/ItemIdentity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the copy of an offloaded item was verified to be, so that an undo brings back only that.
struct CopyCheck
{
    enum class Type { file, link };

    Type type = Type::file;
    qint64 size = 0; // a file's size in bytes
    QByteArray sha256; // a file's contents, 32 bytes
    QByteArray linkText; // a link's text, as bytes

    friend bool operator==(const CopyCheck&, const CopyCheck&) = default;
};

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
    // Of an offloaded item: what its copy was verified to be. Records written before it was kept
    // have none, and undo as they always did.
    std::optional<CopyCheck> check = {};

    friend bool operator==(const MoveStep&, const MoveStep&) = default;

    static MoveStep moved(const QString& from, const QString& to) { return {Kind::moved, from, to}; }
    static MoveStep trashed(const QString& original, const QString& trashURL)
    {
        return {Kind::trashed, original, trashURL};
    }
    static MoveStep offloaded(
        const QString& original, const QString& copy, std::optional<CopyCheck> check = std::nullopt)
    {
        return {Kind::offloaded, original, copy, std::move(check)};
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
QJsonObject moveRecordToJson(const MoveRecord& record);
MoveRecord moveRecordFromJson(const QJsonValue& value); // throws DecodeError
MoveStep moveStepFromJson(const QJsonValue& value); // throws DecodeError

// The moves log couldn't take a line. From a file operation whose step recorder failed,
// `carriedOut` holds the steps the operation did, in order, the last of them without its line in
// the log; the operation went no further.
class JournalFailure : public Failure
{
public:
    explicit JournalFailure(QString message, QList<MoveStep> carriedOut = {})
        : m_message(std::move(message))
        , m_carriedOut(std::move(carriedOut))
    { }

    QString message() const override { return m_message; }
    const QList<MoveStep>& carriedOut() const { return m_carriedOut; }
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<JournalFailure>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QString m_message;
    QList<MoveStep> m_carriedOut;
};

// Appends the record as one line to "moves.jsonl" in the home folder and syncs it to the disk.
// A failure prints the one console line and throws JournalFailure: whoever moves files stops
// before the next one, so that no move goes unrecorded. Safe on any thread: file tasks call it
// from their workers as each step completes.
void writeToJournal(const MoveRecord& record);
// The same for a line whose failure stops nothing (the closing line of an undo that moved no
// file itself): the console line is all.
void appendToJournal(const MoveRecord& record);
QString journalPath();

// The file URL text of a local path, as the moves log writes it.
QString fileUrlText(const QString& path);
