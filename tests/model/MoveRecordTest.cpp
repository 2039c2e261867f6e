/*
 * Checks the JSON form of move records in both directions, and how their lines reach the moves log
 * on disk. The in-memory tests encode a record with encodeJournalLine, parse the text with Qt and
 * decode it again, so a key changed on one side alone shows up as an inequality. The tests on disk
 * work in a temporary home, and some point VARNHOLT_HOME at a folder of their own before asking
 * for journalPath. They write either through appendToJournal, which only prints a failure, or
 * through writeToJournal, which prints it and also throws JournalFailure.
 */
#include "model/MoveRecord.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One step of each of four kinds, with text that JSON or URLs must escape: quotes, a backslash,
// slashes, a space and letters outside ASCII.
MoveRecord sample()
{
    return {QUuid::fromString(QStringLiteral("6f1c2a3b-0000-4000-8000-00000000abcd")),
        QDateTime::fromSecsSinceEpoch(1765880275, Qt::UTC), "Brand \"Logo\" \\ Café → Acme/Links",
        {MoveStep::moved("/home/me/Downloads/My Logo é.png", "/work/Acme/Links/My Logo é.png"),
            MoveStep::trashed("/home/me/Downloads/a.zip", "/home/me/.local/share/Trash/files/a.zip"),
            MoveStep::offloaded("/work/Old/x", "/media/me/Drive/Old/x"),
            MoveStep::removedDirectory("/work/Old")}};
}

} // namespace

TEST(MoveRecord, LineFormat)
{
    const QByteArray line = encodeJournalLine(sample());
    // The text is compared byte for byte, so this pins the format: keys in alphabetical order, the
    // id in upper case without braces, the date in UTC, and slashes written as \/. Paths become
    // file URLs, where é turns into its two UTF-8 bytes %C3%A9, while the summary keeps é as it
    // is.
    EXPECT_EQ(QString::fromUtf8(line),
        QString::fromUtf8(
            R"({"date":"2025-12-16T10:17:55Z","id":"6F1C2A3B-0000-4000-8000-00000000ABCD",)"
            R"("steps":[{"moved":{"from":"file:\/\/\/home\/me\/Downloads\/My%20Logo%20%C3%A9.png",)"
            R"("to":"file:\/\/\/work\/Acme\/Links\/My%20Logo%20%C3%A9.png"}},)"
            R"({"trashed":{"original":"file:\/\/\/home\/me\/Downloads\/a.zip",)"
            R"("trashURL":"file:\/\/\/home\/me\/.local\/share\/Trash\/files\/a.zip"}},)"
            R"({"offloaded":{"copy":"file:\/\/\/media\/me\/Drive\/Old\/x","original":"file:\/\/\/work\/Old\/x"}},)"
            R"({"removedDirectory":{"_0":"file:\/\/\/work\/Old"}}],)"
            R"("summary":"Brand \"Logo\" \\ Café → Acme\/Links"})"));
    // A line feed inside the text would split one record into two lines of the log.
    EXPECT_FALSE(line.contains('\n'));

    const QJsonDocument document = QJsonDocument::fromJson(line);
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(moveRecordFromJson(document.object()), sample());

    // A record without steps still writes the key, with an empty array.
    const MoveRecord empty {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "Nothing", {}};
    EXPECT_TRUE(encodeJournalLine(empty).contains("\"steps\":[]"));
}

// An offloaded step keeps what its copy was verified to be; one written before that was kept reads
// back without it (the sample above), and a damaged one is refused.
TEST(MoveRecord, OffloadedStepsKeepWhatTheirCopyWasVerifiedToBe)
{
    // The digest is 32 raw bytes, the length of a SHA-256.
    const CopyCheck file {CopyCheck::Type::file, 5, QByteArray(32, '\xab'), {}};
    // The link's target ends in the byte 0xff, which is never valid UTF-8, so it comes back only
    // if the encoding carries raw bytes and not plain text.
    const CopyCheck link {CopyCheck::Type::link, 0, {}, "../a b/\xff"};
    for (const CopyCheck& check : {file, link}) {
        const MoveRecord record {QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1765880275, Qt::UTC),
            "Offloaded", {MoveStep::offloaded("/work/Old/x", "/media/me/Drive/Old/x", check)}};
        const QByteArray line = encodeJournalLine(record);
        EXPECT_EQ(moveRecordFromJson(QJsonDocument::fromJson(line).object()), record) << line.constData();
    }
    // The digest is written as hex, so each 0xab byte gives the characters "ab"; four of them make
    // the eight looked for here.
    EXPECT_TRUE(encodeJournalLine(
        {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "", {MoveStep::offloaded("/a", "/b", file)}})
                    .contains(R"("sha256":"abababab)"));
    const auto decode
        = [](const char* json) { return moveStepFromJson(QJsonDocument::fromJson(json).object()); };
    // In the first text "abc" is only three hex digits and can't stand for 32 bytes. It has to be
    // refused, not dropped, or the step would read back as one that never had a check.
    for (const char* json :
        {R"({"offloaded":{"original":"file:///a","copy":"file:///b","sha256":"abc","size":1}})",
            R"({"offloaded":{"original":"file:///a","copy":"file:///b","sha256":"00"})"})
        EXPECT_THROW(decode(json), DecodeError) << json;
}

TEST(MoveRecord, StepDecodingNeedsExactlyOneCase)
{
    const auto decode
        = [](const char* json) { return moveStepFromJson(QJsonDocument::fromJson(json).object()); };
    // A key that names no kind of step is passed over and doesn't count towards the one that is
    // needed.
    EXPECT_EQ(
        decode(R"({"moved":{"from":"file:///a","to":"file:///b"},"note":1})"), MoveStep::moved("/a", "/b"));
    EXPECT_EQ(decode(R"({"removedDirectory":{"_0":"file:///a/"}})"), MoveStep::removedDirectory("/a"));
    // No key, only an unknown key, and two known keys: the count of known ones is 0, 0 and 2, and
    // each gives the same message.
    for (const char* json : {R"({})", R"({"note":1})",
             R"({"moved":{"from":"file:///a","to":"file:///b"},"removedDirectory":{"_0":"file:///a"}})"}) {
        try {
            decode(json);
            ADD_FAILURE() << json;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.message(), "Invalid number of keys found, expected one.");
        }
    }
    // The count is right here, but the step lacks its "to".
    EXPECT_THROW(decode(R"({"moved":{"from":"file:///a"}})"), DecodeError);
}

TEST(MoveRecord, JournalIsAppendedOneLinePerRecord)
{
    TestEnvironment environment;
    // Neither "fresh" nor "home" exists yet, so the first append has to create both folders.
    qputenv("VARNHOLT_HOME", (environment.root() + "/fresh/home").toUtf8());
    const MoveRecord first = sample();
    MoveRecord second = sample();
    second.summary = "second";

    appendToJournal(first);
    // The whole file is compared, so each record must end with exactly one line feed and the
    // second append must leave the first line as it was.
    EXPECT_EQ(readFile(journalPath()), encodeJournalLine(first) + '\n');
    appendToJournal(second);
    EXPECT_EQ(readFile(journalPath()), encodeJournalLine(first) + '\n' + encodeJournalLine(second) + '\n');
}

TEST(MoveRecord, JournalFailurePrintsOneLine)
{
    TestEnvironment environment;
    // A regular file stands where a parent folder is needed, so the home folder can't be created
    // below it.
    const QString blocker = writeFile(environment.root() + "/plain-file");
    qputenv("VARNHOLT_HOME", (blocker + "/home").toUtf8());
    testing::internal::CaptureStdout();
    appendToJournal(sample());
    const std::string output = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(output.rfind("Varnholt: couldn't write journal: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

// The moves log is a regular file of its own: a link or a pipe in its place is refused at once with
// an error the caller sees, and nothing is written where a link leads.
TEST(MoveRecord, TheLogIsNeverWrittenThroughALinkNorWaitedOnAsAPipe)
{
    TestEnvironment environment;
    // The home folder must exist first, or the link, pipe or folder couldn't be put in the log's
    // place.
    QDir().mkpath(homeFolder());
    const QString outside = writeFile(environment.root() + "/outside", "precious");
    const QString nowhere = environment.root() + "/nowhere";
    const struct
    {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"link to a file", [&] { makeLink(journalPath(), outside.toUtf8()); }},
        {"link to nothing", [&] { makeLink(journalPath(), nowhere.toUtf8()); }},
        {"pipe", [&] { makeFifo(journalPath()); }},
        {"folder", [&] { QDir().mkpath(journalPath()); }},
    };
    for (const auto& c : cases) {
        // The first call removes the link or pipe of the round before, the second an empty folder.
        // Whichever doesn't apply just returns false.
        QFile::remove(journalPath());
        QDir().rmdir(journalPath());
        c.make();
        testing::internal::CaptureStdout();
        try {
            // Opening a pipe for writing normally waits until someone reads from it; here nobody
            // does, so a plain open would hang the test.
            writeToJournal(sample());
            ADD_FAILURE() << c.name << ": written";
        } catch (const JournalFailure& failure) {
            EXPECT_TRUE(failure.message().contains("moves.jsonl")) << failure.message().toStdString();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Varnholt: couldn't write journal: ", 0), 0u);
        EXPECT_EQ(readFile(outside), "precious") << c.name;
        // An open that creates missing files would follow the dangling link and make its target.
        EXPECT_FALSE(QFileInfo::exists(nowhere)) << c.name;
    }
}

// A full disk fails the record it can't take; once there is room the next one is a line of its own.
// A line an earlier write left unfinished is ended first, so every record after it reads back.
TEST(MoveRecord, ALineThatCannotBeWrittenWholeIsAnError)
{
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    TestEnvironment environment;
    qputenv("VARNHOLT_HOME", (disk.folder() + "/home").toUtf8());
    MoveRecord first = sample();
    writeToJournal(first);
    ASSERT_TRUE(disk.fill());
    MoveRecord large = sample();
    // On a full disk the log's last block may still have room for a short line; 8000 characters
    // outgrow a usual block of 4096 bytes.
    large.summary = QString(8000, u'x');
    testing::internal::CaptureStdout();
    EXPECT_THROW(writeToJournal(large), JournalFailure);
    testing::internal::GetCapturedStdout();

    disk.makeRoom();
    QFile log(journalPath());
    ASSERT_TRUE(log.open(QIODevice::Append));
    // No line feed follows, so the next record would be glued to this fragment unless the writer
    // ends it first.
    log.write(R"({"id":"cut short)");
    log.close();
    MoveRecord last = sample();
    last.summary = "after the cut";
    writeToJournal(last);
    const QList<QByteArray> lines = readFile(journalPath()).split('\n');
    // How many lines lie in between depends on what the failed write left, so only the ends are
    // checked. The file ends with a line feed, so split gives an empty last item and the newest
    // record is the one before it.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), encodeJournalLine(first));
    EXPECT_EQ(lines[lines.size() - 2], encodeJournalLine(last));
    EXPECT_TRUE(lines.last().isEmpty());
}

// Announcements ride on the record's form: they record no steps, so a reader that doesn't know
// them reads an action without steps, and their own keys come back exactly, large numbers too.
TEST(MoveRecord, AnnouncementsAreRecordsWithoutStepsThatKeepTheirItems)
{
    MoveRecord announcement {QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1765880275, Qt::UTC), "a.png → Acme", {}};
    // The inode is above 2^63 and the birth time above 2^53, so neither would survive being stored
    // as a double.
    announcement.intended = {{MoveStep::moved("/d/a.png", "/p/a.png"), false,
                                 ItemIdentity {S_IFREG, dev_t(0xfc01), ino_t(0xfedcba9876543210), 1765880275123456789}},
        {MoveStep::trashed("/d/b", "/t/files/b"), true, ItemIdentity {S_IFDIR, 64, 12}}};
    announcement.run = QUuid::createUuid();
    // Shares the announcement's id and date, and carries its item under notDone instead of
    // intended.
    MoveRecord notDone {announcement.id, announcement.date, announcement.summary, {}};
    notDone.notDone = {announcement.intended.first()};

    for (const MoveRecord& record : {announcement, notDone}) {
        const QJsonObject object = QJsonDocument::fromJson(encodeJournalLine(record)).object();
        const MoveRecord decoded = moveRecordFromJson(object);
        EXPECT_EQ(decoded, record);
        EXPECT_EQ(object["steps"].toArray().size(), 0);
        const QList<IntendedStep>& steps = decoded.intended.isEmpty() ? decoded.notDone : decoded.intended;
        EXPECT_EQ(steps.first().item->inode, ino_t(0xfedcba9876543210));
        EXPECT_EQ(steps.first().item->birth, 1765880275123456789);
    }
    const QJsonObject plain = QJsonDocument::fromJson(encodeJournalLine(sample())).object();
    // An ordinary record leaves the three keys out altogether instead of writing them empty.
    EXPECT_FALSE(plain.contains("intended") || plain.contains("notDone") || plain.contains("run"));
    EXPECT_TRUE(moveRecordFromJson(plain).intended.isEmpty());
}
