#include "model/MoveRecord.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "platform/Failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_FALSE(line.contains('\n'));

    const QJsonDocument document = QJsonDocument::fromJson(line);
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(moveRecordFromJson(document.object()), sample());

    const MoveRecord empty {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "Nothing", {}};
    EXPECT_TRUE(encodeJournalLine(empty).contains("\"steps\":[]"));
}

TEST(MoveRecord, StepDecodingNeedsExactlyOneCase)
{
    const auto decode
        = [](const char* json) { return moveStepFromJson(QJsonDocument::fromJson(json).object()); };
    EXPECT_EQ(
        decode(R"({"moved":{"from":"file:///a","to":"file:///b"},"note":1})"), MoveStep::moved("/a", "/b"));
    EXPECT_EQ(decode(R"({"removedDirectory":{"_0":"file:///a/"}})"), MoveStep::removedDirectory("/a"));
    for (const char* json : {R"({})", R"({"note":1})",
             R"({"moved":{"from":"file:///a","to":"file:///b"},"removedDirectory":{"_0":"file:///a"}})"}) {
        try {
            decode(json);
            ADD_FAILURE() << json;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.message(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(decode(R"({"moved":{"from":"file:///a"}})"), DecodeError);
}

TEST(MoveRecord, JournalIsAppendedOneLinePerRecord)
{
    TestEnvironment environment;
    qputenv("VARNHOLT_HOME", (environment.root() + "/fresh/home").toUtf8());
    const MoveRecord first = sample();
    MoveRecord second = sample();
    second.summary = "second";

    appendToJournal(first);
    EXPECT_EQ(readFile(journalPath()), encodeJournalLine(first) + '\n');
    appendToJournal(second);
    EXPECT_EQ(readFile(journalPath()), encodeJournalLine(first) + '\n' + encodeJournalLine(second) + '\n');
}

TEST(MoveRecord, JournalFailurePrintsOneLine)
{
    TestEnvironment environment;
    const QString blocker = writeFile(environment.root() + "/plain-file");
    qputenv("VARNHOLT_HOME", (blocker + "/home").toUtf8());
    testing::internal::CaptureStdout();
    appendToJournal(sample());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Varnholt: couldn't write journal: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

// Announcements ride on the record's form: they record no steps, so a reader that doesn't know
// them reads an action without steps, and their own keys come back exactly, large numbers too.
TEST(MoveRecord, AnnouncementsAreRecordsWithoutStepsThatKeepTheirItems)
{
    MoveRecord announcement {QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1765880275, Qt::UTC), "a.png → Acme", {}};
    announcement.intended = {{MoveStep::moved("/d/a.png", "/p/a.png"), false,
                                 ItemIdentity {S_IFREG, dev_t(0xfc01), ino_t(0xfedcba9876543210), 1765880275123456789}},
        {MoveStep::trashed("/d/b", "/t/files/b"), true, ItemIdentity {S_IFDIR, 64, 12}}};
    announcement.run = QUuid::createUuid();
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
    EXPECT_FALSE(plain.contains("intended") || plain.contains("notDone") || plain.contains("run"));
    EXPECT_TRUE(moveRecordFromJson(plain).intended.isEmpty());
}
