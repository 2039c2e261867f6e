/*
 * Turns move records into lines of the moves log and back, and appends those lines to it. Writing
 * goes from a record to a JSON object to one line, which is appended under a lock shared by the
 * process's threads; reading parses the object and throws DecodeError on a value that doesn't fit.
 * Both directions take the keys of a step from one table, so they can't drift apart. A record
 * carries finished steps, announced ones or steps that weren't done, and the last two go through
 * the same pair of functions.
 */
#include "model/MoveRecord.h"

#include "model/AppState.h"
#include "model/StoredForm.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QHash>
#include <QJsonDocument>

#include <mutex>

namespace {

struct CaseKeys
{
    MoveStep::Kind kind;
    const char* name;
    const char* firstKey;
    const char* secondKey; // nullptr for a one-value case
};

// These strings are the log's format: with one renamed, lines already written would no longer
// decode.
constexpr CaseKeys caseKeys[] = {
    {MoveStep::Kind::moved, "moved", "from", "to"},
    {MoveStep::Kind::trashed, "trashed", "original", "trashURL"},
    {MoveStep::Kind::offloaded, "offloaded", "original", "copy"},
    {MoveStep::Kind::removedDirectory, "removedDirectory", "_0", nullptr},
};

const CaseKeys& keysFor(MoveStep::Kind kind)
{
    // The kind's number is the row, so the rows must stay in the enum's order, and a new kind
    // needs its row at the matching place.
    return caseKeys[static_cast<int>(kind)];
}

QString pathFromUrlText(const QJsonValue& value, QLatin1StringView key)
{
    // The URL's percent-encoded bytes are the path's bytes, whatever their encoding.
    QString path = pathFromFileUrl(stored::toString(value, key).toUtf8());
    if (path.isEmpty())
        throw DecodeError(QStringLiteral("The value of \"%1\" is not a file URL.").arg(key));
    // Trailing slashes go, so that a folder compares equal however its URL was written: "/a/b/"
    // becomes "/a/b". The size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A file's copy by its size and digest, a link's by its text (percent-encoded: it is bytes).
void insertCheck(QJsonObject& values, const CopyCheck& check)
{
    // A link's check gets no size or digest; the presence of "linkText" is what tells
    // checkFromJson which type it reads.
    if (check.type == CopyCheck::Type::link) {
        values.insert(QLatin1StringView("linkText"), QString::fromLatin1(check.linkText.toPercentEncoding()));
        return;
    }
    values.insert(QLatin1StringView("size"), check.size);
    values.insert(QLatin1StringView("sha256"), QString::fromLatin1(check.sha256.toHex()));
}

std::optional<CopyCheck> checkFromJson(const QJsonObject& values)
{
    using namespace stored;
    if (const auto text = optionalString(values, QLatin1StringView("linkText")))
        return CopyCheck {CopyCheck::Type::link, 0, {}, QByteArray::fromPercentEncoding(text->toLatin1())};
    const auto digest = optionalString(values, QLatin1StringView("sha256"));
    // An offloaded step without a link text or digest is still valid: it was recorded without a
    // check.
    if (!digest)
        return std::nullopt;
    const QByteArray sha256 = QByteArray::fromHex(digest->toLatin1());
    const qint64 size = requireInteger(values, QLatin1StringView("size"));
    // QByteArray::fromHex skips characters that aren't hex digits, so the length alone proves
    // little. Encoding the bytes again and comparing catches that: 64 digits with a "z" among them
    // still give 32 bytes, but 64 characters come back against 65. Capital digits are accepted.
    if (sha256.size() != 32 || sha256.toHex() != digest->toLatin1().toLower() || size < 0)
        throw DecodeError(QStringLiteral("The copy's size or digest is not valid."));
    return CopyCheck {CopyCheck::Type::file, size, sha256, {}};
}

// The case name is the outer key and the paths lie under it, as in {"moved": {"from": …, "to":
// …}}.
QJsonObject toJson(const MoveStep& step)
{
    const CaseKeys& keys = keysFor(step.kind);
    QJsonObject values {{QLatin1StringView(keys.firstKey), fileUrlText(step.first)}};
    if (keys.secondKey)
        values.insert(QLatin1StringView(keys.secondKey), fileUrlText(step.second));
    if (step.kind == MoveStep::Kind::offloaded && step.check)
        insertCheck(values, *step.check);
    return {{QLatin1StringView(keys.name), values}};
}

// A step object with the announcement's own keys beside the case key; the numbers are text, as
// device and inode numbers can pass what a JSON number holds exactly.
QJsonArray toJson(const QList<IntendedStep>& steps)
{
    QJsonArray array;
    for (const IntendedStep& intended : steps) {
        QJsonObject object = toJson(intended.step);
        if (intended.undo)
            object.insert(QLatin1StringView("undo"), true);
        if (intended.item) {
            QJsonObject item {{"type", qint64(intended.item->type)},
                {"device", QString::number(quint64(intended.item->device))},
                {"inode", QString::number(quint64(intended.item->inode))}};
            // Zero stands for no birth time: the key is left out, and intendedFromJson puts 0 back
            // when it is missing.
            if (intended.item->birth != 0)
                item.insert(QLatin1StringView("birth"), QString::number(intended.item->birth));
            object.insert(QLatin1StringView("item"), item);
        }
        array.append(object);
    }
    return array;
}

quint64 numberText(const QJsonObject& object, QLatin1StringView key)
{
    bool valid = false;
    const quint64 number = stored::requireString(object, key).toULongLong(&valid);
    // Text that doesn't parse, or passes 64 bits, must throw: toULongLong would otherwise give 0,
    // which could pass for a real number.
    if (!valid)
        throw DecodeError(QStringLiteral("The value of \"%1\" is not a number.").arg(key));
    return number;
}

QList<IntendedStep> intendedFromJson(const QJsonObject& record, QLatin1StringView key)
{
    QList<IntendedStep> steps;
    // Records without announcements lack the key, and read as having no such steps.
    if (!record.contains(key))
        return steps;
    for (const QJsonValue& value : stored::requireArray(record, key)) {
        // The extra keys "undo" and "item" don't disturb this call, which looks for case names and
        // ignores the rest.
        IntendedStep intended {moveStepFromJson(value)};
        const QJsonObject object = value.toObject();
        intended.undo = stored::optionalBool(object, QLatin1StringView("undo")).value_or(false);
        // Without an item, completeInterruptedSteps can confirm just a removed folder, which it
        // judges by its path; other kinds count as not done.
        if (object.contains(QLatin1StringView("item"))) {
            const QJsonObject item = stored::requireObject(object, QLatin1StringView("item"));
            intended.item = ItemIdentity {mode_t(stored::requireInteger(item, QLatin1StringView("type"))),
                dev_t(numberText(item, QLatin1StringView("device"))),
                ino_t(numberText(item, QLatin1StringView("inode"))),
                item.contains(QLatin1StringView("birth")) ? qint64(numberText(item, QLatin1StringView("birth"))) : 0};
        }
        steps.append(intended);
    }
    return steps;
}

} // namespace

// The check is left out, so steps that differ in nothing else share a hash.
size_t qHash(const MoveStep& step, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(step.kind), step.first, step.second);
}

MoveRecord MoveRecord::make(const QString& summary, const QList<MoveStep>& steps)
{
    return {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), summary, steps};
}

QString fileUrlText(const QString& path)
{
    return QString::fromLatin1(fileUrlFromPath(path));
}

QJsonObject moveRecordToJson(const MoveRecord& record)
{
    QJsonArray steps;
    for (const MoveStep& step : record.steps)
        steps.append(toJson(step));
    // "steps" is written even when empty, as in an announcement, because the reader requires it.
    // The date is turned to UTC so that its text ends in "Z", which the reader also demands;
    // fractions of a second are dropped.
    QJsonObject object {
        {"id", stored::uuidText(record.id)},
        {"date", record.date.toUTC().toString(Qt::ISODate)},
        {"summary", record.summary},
        {"steps", steps},
    };
    // The run goes with the announced steps: the reader requires it exactly when "intended" isn't
    // empty.
    if (!record.intended.isEmpty()) {
        object.insert(QLatin1StringView("intended"), toJson(record.intended));
        object.insert(QLatin1StringView("run"), stored::uuidText(record.run));
    }
    if (!record.notDone.isEmpty())
        object.insert(QLatin1StringView("notDone"), toJson(record.notDone));
    return object;
}

// Compact JSON has no line breaks, and one inside a summary is escaped, so a record stays on one
// line. The caller adds the final newline.
QByteArray encodeJournalLine(const MoveRecord& record)
{
    // A "/" can only occur inside a JSON string, so escaping every one is safe.
    return QJsonDocument(moveRecordToJson(record)).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

MoveStep moveStepFromJson(const QJsonValue& value)
{
    const QJsonObject object = stored::toObject(value, QLatin1StringView("step"));
    const CaseKeys* found = nullptr;
    // The loop goes on after a match so that an object with two case keys is refused instead of
    // read as whichever comes first.
    for (const CaseKeys& keys : caseKeys) {
        if (object.contains(QLatin1StringView(keys.name))) {
            if (found)
                throw DecodeError(QStringLiteral("Invalid number of keys found, expected one."));
            found = &keys;
        }
    }
    if (!found)
        throw DecodeError(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonObject values
        = stored::toObject(object.value(QLatin1StringView(found->name)), QLatin1StringView(found->name));
    MoveStep step {found->kind, {}, {}};
    step.first = pathFromUrlText(
        stored::require(values, QLatin1StringView(found->firstKey)), QLatin1StringView(found->firstKey));
    if (found->secondKey)
        step.second = pathFromUrlText(stored::require(values, QLatin1StringView(found->secondKey)),
            QLatin1StringView(found->secondKey));
    if (step.kind == MoveStep::Kind::offloaded)
        step.check = checkFromJson(values);
    return step;
}

MoveRecord moveRecordFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("record"));
    MoveRecord record;
    record.id = requireUuid(object, QLatin1StringView("id"));
    const QString date = requireString(object, QLatin1StringView("date"));
    record.date = QDateTime::fromString(date, Qt::ISODate);
    // A valid time with an offset such as "+02:00" is refused too.
    if (!record.date.isValid() || !date.endsWith(u'Z'))
        throw DecodeError(QStringLiteral("The date \"%1\" is not an ISO-8601 date.").arg(date));
    record.summary = requireString(object, QLatin1StringView("summary"));
    for (const QJsonValue& step : requireArray(object, QLatin1StringView("steps")))
        record.steps.append(moveStepFromJson(step));
    record.intended = intendedFromJson(object, QLatin1StringView("intended"));
    if (!record.intended.isEmpty())
        record.run = requireUuid(object, QLatin1StringView("run"));
    record.notDone = intendedFromJson(object, QLatin1StringView("notDone"));
    return record;
}

QString journalPath()
{
    return homeFolder() + QStringLiteral("/moves.jsonl");
}

void writeToJournal(const MoveRecord& record)
{
    // Encoded before the lock is taken, so that other threads wait for the disk work alone.
    const QByteArray line = encodeJournalLine(record) + '\n';
    // File tasks append from their worker threads, one line at a time.
    static std::mutex appending;
    const std::lock_guard lock(appending);
    try {
        createFolders(homeFolder());
        // Append-only: the log is never truncated or rewritten, and a record is one line. It is
        // on the disk before the next move starts.
        appendLine(journalPath(), line);
    } catch (const Failure& failure) {
        printConsoleLine(QStringLiteral("Varnholt: couldn't write journal: ") + failure.message());
        throw JournalFailure(failure.message());
    }
}

// For lines about steps already settled on the disk, where a failure can't stop anything. An
// announcement must use writeToJournal instead, whose exception keeps the move from starting. If a
// step's line is lost here, its announcement stays unanswered and completeInterruptedSteps looks
// at it again at a later start.
void appendToJournal(const MoveRecord& record)
{
    try {
        writeToJournal(record);
    } catch (const JournalFailure&) {
        // Printed; nothing waits on this line.
    }
}
