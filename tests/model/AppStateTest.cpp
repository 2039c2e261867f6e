/*
 * Checks how AppState is written to and read from state.json: which records the reader takes,
 * mends or leaves out, and what becomes of a file that is damaged, cut short, replaced by a link
 * or caught by a full disk. Some tests decode a changed QJsonObject with appStateFromJson, which
 * counts in a LeftOut what it dropped; others run save() and load() on real files. The JSON cases
 * start from sampleState() and change a single spot, so a failing case points to its cause. Tests
 * that touch files create a TestEnvironment before asking for homeFolder(), which is read from the
 * environment at each call.
 */
#include "model/AppState.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "model/StoredForm.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each call draws new UUIDs, so two samples don't compare equal; a test keeps the one it saved.
// The optional parts are filled in as well, so that cases can remove or damage them.
AppState sampleState()
{
    AppState state;
    state.sources = {{QUuid::createUuid(), "Downloads", "/home/me/Downloads", "arrow.down.circle"}};
    // A folder whose name is not UTF-8 (Latin-1 "Été") must come back with its bytes.
    Project project {QUuid::createUuid(), "Acme – Brand", pathFromNative("/home/me/Work/Acme \xc9t\xe9"), 3,
        Role::freshCopies(ProjectTemplate::all().first().roles), false, std::nullopt, std::nullopt};
    // The time ends in 123 milliseconds, and the one in lastSeen in 500, so a date cut to whole
    // seconds would fail the round trip.
    project.offloaded = OffloadNote {"Archive", "D0C5-1A2B", "/media/me/Archive/Acme",
        QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC)};
    project.drive = ProjectDrive {"D0C5-1A2B", "Archive", "Acme"};
    state.projects = {project};
    FileItem filed;
    filed.url = "/d/brand logo.png";
    filed.originDomain = "example.com";
    state.hints.learn(filed, project.id);
    state.driveDestinations = {{"D0C5-1A2B", "/media/me/Archive"}};
    // The key is the source's id as text, so the sources have to be set before this.
    state.lastSeen = QMap<QString, QDateTime> {
        {stored::uuidText(state.sources[0].id), QDateTime::fromMSecsSinceEpoch(1765000000500, Qt::UTC)}};
    state.onboarded = true;
    state.batchesHandled = 3;
    return state;
}

// Goes through encodeState, so the cases change the form the program really writes and not a copy
// kept by hand.
QJsonObject sampleJson()
{
    return QJsonDocument::fromJson(encodeState(sampleState())).object();
}

// Whether every record of the file could be read.
bool decodes(const QJsonObject& object)
{
    // The decoder doesn't fail as a whole. It drops what it can't read and notes that in leftOut,
    // so an untouched LeftOut is the sign of success.
    LeftOut leftOut;
    appStateFromJson(object, leftOut);
    return !leftOut.any();
}

// Changes one value inside the sample's first record of a list.
QJsonObject withFirst(const char* list, const std::function<void(QJsonObject&)>& change)
{
    // toArray() and toObject() give copies, so the changed record is put back into the list and
    // the list back into the object; without either step the change would be lost. The list must
    // have at least one record.
    QJsonObject object = sampleJson();
    QJsonArray records = object[list].toArray();
    QJsonObject record = records[0].toObject();
    change(record);
    records[0] = record;
    object[list] = records;
    return object;
}

QJsonObject withProject(const std::function<void(QJsonObject&)>& change)
{
    return withFirst("projects", change);
}

} // namespace

TEST(AppState, RoundTripsExactlyWithSortedKeys)
{
    TestEnvironment environment;
    const AppState state = sampleState();
    state.save();
    const QByteArray first = readFile(AppState::filePath());
    ASSERT_FALSE(first.isEmpty());

    const AppState loaded = AppState::load();
    EXPECT_EQ(loaded, state);
    loaded.save();
    // Saving the loaded state must give the same bytes, so neither the order of keys nor the form
    // of a value may depend on where the state came from.
    EXPECT_EQ(readFile(AppState::filePath()), first);

    // Keys appear in sorted order at the top and inside a project.
    const QString text = QString::fromUtf8(first);
    QStringList order;
    // Positions are padded to eight digits so that sorting them as text sorts them as numbers:
    // 00000090 comes before 00000120, while "120" would come before "90".
    for (const char* key : {"\"batchesHandled\"", "\"driveDestinations\"", "\"hints\"", "\"lastSeen\"",
             "\"onboarded\"", "\"projects\"", "\"sources\""})
        order.append(QString::number(text.indexOf(key)).rightJustified(8, '0'));
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(order, sorted);
    // The closing quote matters: without it the search for the project's "drive" would stop at
    // "driveDestinations", which stands earlier in the file.
    EXPECT_LT(text.indexOf("\"colorIndex\""), text.indexOf("\"drive\""));
    EXPECT_LT(text.indexOf("\"isPinned\""), text.indexOf("\"rootPath\""));
    EXPECT_TRUE(text.contains(stored::uuidText(state.projects[0].id))); // upper-case UUIDs
    EXPECT_TRUE(text.contains("\"Acme – Brand\""));
}

TEST(AppState, AbsentOptionalsAreLeftOut)
{
    TestEnvironment environment;
    AppState state;
    // Empty lists are still written, as the keys below show. What is missing from the file are the
    // optional values that were never set: lastSeen, onboarded and batchesHandled.
    state.sources.clear();
    state.save();
    const QJsonObject object = QJsonDocument::fromJson(readFile(AppState::filePath())).object();
    EXPECT_EQ(object.keys(), (QStringList {"driveDestinations", "hints", "projects", "sources"}));
    EXPECT_EQ(AppState::load(), state);
}

TEST(AppState, WhatCountsAsARecordThatCannotBeRead)
{
    // Takes a key out altogether, which for an optional value must read the same as the null cases
    // further down.
    const auto without = [](const char* key) {
        QJsonObject object = sampleJson();
        object.remove(key);
        return object;
    };
    // Replaces a value at the top level, or adds the key if the state has none of that name.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject object = sampleJson();
        object[key] = value;
        return object;
    };
    // The flag says whether everything could be read. Optional values may be absent or null but
    // not of another type: a missing batchesHandled is accepted, 1.5 is not. An unknown key is
    // passed over, while an unknown file kind makes its project unreadable.
    const struct
    {
        const char* name;
        QJsonObject object;
        bool accepted;
    } cases[] = {
        {"complete", sampleJson(), true},
        {"no projects", without("projects"), false},
        {"no sources", without("sources"), false},
        {"no hints", without("hints"), false},
        {"no driveDestinations", without("driveDestinations"), false},
        {"no byToken", with("hints", QJsonObject {{"byDomain", QJsonObject {}}}), false},
        {"no lastSeen", without("lastSeen"), true},
        {"no onboarded", without("onboarded"), true},
        {"no batchesHandled", without("batchesHandled"), true},
        {"null lastSeen", with("lastSeen", QJsonValue::Null), true},
        {"null onboarded", with("onboarded", QJsonValue::Null), true},
        {"null batchesHandled", with("batchesHandled", QJsonValue::Null), true},
        {"date as text", with("lastSeen", QJsonObject {{"X", "2024-01-01T00:00:00Z"}}), false},
        {"onboarded as text", with("onboarded", "yes"), false},
        {"fractional count", with("batchesHandled", 1.5), false},
        {"hint count as text",
            with("hints",
                QJsonObject {{"byDomain", QJsonObject {{"a.com", QJsonObject {{"X", "1"}}}}},
                    {"byToken", QJsonObject {}}}),
            false},
        {"unknown key", with("somethingNew", 1), true},
        {"project without isPinned", withProject([](QJsonObject& p) { p.remove("isPinned"); }), false},
        {"project without drive and offloaded", withProject([](QJsonObject& p) {
             // Both are optional in a project, so taking them out together must leave a record
             // that reads in full.
             p.remove("drive");
             p.remove("offloaded");
         }),
            true},
        {"unknown kind", withProject([](QJsonObject& p) {
             QJsonArray roles = p["roles"].toArray();
             QJsonObject role = roles[0].toObject();
             // The first kind is known and the second isn't; one good kind doesn't save the
             // record.
             role["accepts"] = QJsonArray {"image", "hologram"};
             roles[0] = role;
             p["roles"] = roles;
         }),
            false},
        {"malformed UUID", withProject([](QJsonObject& p) { p["id"] = "not-a-uuid"; }), false},
        {"all-zero UUID",
            withProject([](QJsonObject& p) { p["id"] = "00000000-0000-0000-0000-000000000000"; }), true},
        {"colorIndex as text", withProject([](QJsonObject& p) { p["colorIndex"] = "3"; }), false},
        {"offload note without date", withProject([](QJsonObject& p) {
             QJsonObject note = p["offloaded"].toObject();
             // A project may have no offload note, but a note that is there must be complete.
             note.remove("date");
             p["offloaded"] = note;
         }),
            false},
        {"source without symbol",
            [] {
                QJsonObject object = sampleJson();
                QJsonArray sources = object["sources"].toArray();
                QJsonObject source = sources[0].toObject();
                source.remove("symbol");
                sources[0] = source;
                object["sources"] = sources;
                return object;
            }(),
            false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodes(c.object), c.accepted) << c.name;
}

TEST(AppState, RepeatedKindsReadAsASet)
{
    const QJsonObject object = withProject([](QJsonObject& p) {
        QJsonArray roles = p["roles"].toArray();
        QJsonObject role = roles[0].toObject();
        // "image" stands twice and must count once, without the record being taken for unreadable.
        role["accepts"] = QJsonArray {"image", "image", "font"};
        roles[0] = role;
        p["roles"] = roles;
    });
    LeftOut leftOut;
    EXPECT_EQ(appStateFromJson(object, leftOut).projects[0].roles[0].accepts,
        (QSet<FileKind> {FileKind::image, FileKind::font}));
}

TEST(AppState, UnreadableFileIsMovedAsideNotLost)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    // The text breaks off after "sources", so it can't be parsed although the list of projects
    // before that is whole.
    const QByteArray damaged = "{\"projects\": [], \"sources\": ";
    writeFile(AppState::filePath(), damaged);

    const AppState state = AppState::load();
    EXPECT_EQ(state.projects.size(), 0);
    // The file is moved, not copied, so nothing is left in its place.
    EXPECT_FALSE(QFile::exists(AppState::filePath()));
    const QStringList aside = QDir(homeFolder()).entryList({"state.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(homeFolder() + "/" + aside.first()), damaged);

    // A second damaged file in the same second gets its own name.
    writeFile(AppState::filePath(), "[]");
    // An array is well-formed JSON but not a state object, so this file is set aside as well. The
    // pattern below then has to match two files, which shows that the second didn't take the first
    // one's name.
    AppState::load();
    EXPECT_EQ(QDir(homeFolder()).entryList({"state.json.unreadable-*"}).size(), 2);
}

// Only a regular file of a sane size is read: a pipe would hang the start, a link to /dev/zero
// would fill the memory. Each is set aside like any unreadable file.
TEST(AppState, ReadsOnlyARegularFileOfASaneSize)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"pipe", [](const QString& path) { makeFifo(path); }},
        {"link to /dev/zero", [](const QString& path) { makeLink(path, "/dev/zero"); }},
        {"link to a good file",
            [](const QString& path) {
                // The state behind the link is a good one, so the file can only be refused because
                // it is a link.
                AppState().save();
                QFile::rename(path, path + ".real");
                makeLink(path, "state.json.real");
            }},
        {"too large", [](const QString& path) { QFile(writeFile(path)).resize(AppState::largestFile + 1); }},
    };
    for (const auto& c : cases) {
        // Each case needs the path to be free. The load of the case before has moved its file
        // away, which the check below makes sure of.
        c.make(AppState::filePath());
        EXPECT_TRUE(AppState::load().projects.isEmpty()) << c.name;
        // exists() follows a link and is false when the target is missing, so a link left behind
        // has to be asked for separately.
        EXPECT_FALSE(QFileInfo(AppState::filePath()).exists() || QFileInfo(AppState::filePath()).isSymLink())
            << c.name << ": set aside";
    }
    // QDir::System is needed for the pipe, which a plain listing leaves out. There is one entry
    // for each of the four cases.
    EXPECT_EQ(
        QDir(homeFolder()).entryList({"state.json.unreadable-*"}, QDir::AllEntries | QDir::System).size(), 4);
}

TEST(AppState, MissingFileGivesDefaultsAndFirstSaveCreatesTheHome)
{
    TestEnvironment environment;
    // Several levels are missing, so the first save has to make the whole path and not just the
    // last folder.
    const QString home = environment.root() + "/not/yet/there";
    qputenv("VARNHOLT_HOME", home.toUtf8());
    EXPECT_EQ(AppState::load(), AppState());
    // Loading must leave no trace: the folder appears with the first save.
    EXPECT_FALSE(QDir(home).exists());
    AppState().save();
    EXPECT_TRUE(QFile::exists(home + "/state.json"));
}

TEST(AppState, SaveFailurePrintsOneLineAndKeepsGoing)
{
    TestEnvironment environment;
    // A plain file stands where a parent folder is needed, so the home can't be made. Unlike
    // missing permissions, this also stops root.
    const QString blocker = writeFile(environment.root() + "/plain-file");
    qputenv("VARNHOLT_HOME", (blocker + "/home").toUtf8());
    testing::internal::CaptureStdout();
    AppState().save();
    const std::string output = testing::internal::GetCapturedStdout();
    // rfind() with position 0 finds the text only at the very start, so this checks how the line
    // begins; what follows is the reason and may vary.
    EXPECT_EQ(output.rfind("Varnholt: couldn't save state: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

TEST(AppState, HomeFolderComesFromTheEnvironmentLiterally)
{
    TestEnvironment environment;
    // A shell would expand the tilde, but here the value must be used just as it is set.
    qputenv("VARNHOLT_HOME", "~/unexpanded");
    EXPECT_EQ(homeFolder(), "~/unexpanded");
    qunsetenv("VARNHOLT_HOME");
    EXPECT_EQ(homeFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/Varnholt");
}

// A disk that fills while the program runs: a save that can't be written whole leaves the file as
// it was and says why, and once there is room again the next save goes through.
TEST(AppState, ASaveThatDoesNotFitLeavesTheFileAsItWas)
{
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    TestEnvironment environment;
    // The home is placed on the small disk, so filling that disk affects the save and not the rest
    // of the test environment.
    qputenv("VARNHOLT_HOME", (disk.folder() + "/home").toUtf8());
    const AppState before = sampleState();
    // The first save has to fit, as its bytes are what the failed save is compared with.
    ASSERT_EQ(before.save(), std::nullopt);
    const QByteArray saved = readFile(AppState::filePath());
    ASSERT_TRUE(disk.fill());

    AppState after = before;
    // A hundred more tokens make the new file clearly larger than the saved one, so it needs room
    // that the full disk can't give.
    for (int token = 0; token < 100; ++token)
        after.hints.byToken["token" + QString::number(token)][stored::uuidText(before.projects[0].id)] = 1;
    testing::internal::CaptureStdout();
    const std::optional<QString> problem = after.save();
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains("No space left on device")) << problem->toStdString();
    EXPECT_EQ(output.rfind("Varnholt: couldn't save state: ", 0), 0u) << output;
    EXPECT_EQ(readFile(AppState::filePath()), saved);
    // Hidden files are listed too, so a temporary left by the failed save would show up beside
    // state.json.
    EXPECT_EQ(QDir(homeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList {"state.json"});
    EXPECT_EQ(AppState::load(), before);

    disk.makeRoom();
    // The state that failed before is saved again unchanged, so nothing in it was spoiled by the
    // failure.
    EXPECT_EQ(after.save(), std::nullopt);
    EXPECT_EQ(AppState::load(), after);
}

// The state file and its temporary are replaced where a link stands, never written through it.
TEST(AppState, SavingNeverWritesThroughALink)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    const QString outside = writeFile(environment.root() + "/outside", "precious");
    const AppState state = sampleState();
    // The link stands first in place of the state file and then in place of its temporary. Either
    // way a save that wrote through it would change the file outside.
    for (const char* name : {"state.json", "state.json.saving"}) {
        // Clears away what the round before saved; if the path itself is a link, only the link
        // goes and not its target.
        QFile::remove(AppState::filePath());
        makeLink(homeFolder() + "/" + name, outside.toUtf8());
        EXPECT_EQ(state.save(), std::nullopt) << name;
        EXPECT_EQ(readFile(outside), "precious") << name;
        EXPECT_FALSE(QFileInfo(AppState::filePath()).isSymLink()) << name;
        EXPECT_FALSE(QFileInfo::exists(homeFolder() + "/state.json.saving")) << name;
        EXPECT_EQ(AppState::load(), state) << name;
    }
}

// One record that can't be read is left out alone: the rest of the file is read, the file is kept
// aside as it was (and stays in place until the next save), and the notice says what is missing.
TEST(AppState, ARecordThatCannotBeReadIsLeftOutAlone)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    // With two projects and two sources, leaving out one record still leaves another, and the
    // checks can tell which of them was kept.
    AppState whole = sampleState();
    Project second = whole.projects[0];
    second.id = QUuid::createUuid();
    second.name = "Second";
    whole.projects.append(second);
    whole.sources.append({QUuid::createUuid(), "Desktop", "/home/me/Desktop", "menubar.dock.rectangle"});
    // Made from the same state the results are compared with; sampleJson() would bring other ids.
    const QJsonObject json = QJsonDocument::fromJson(encodeState(whole)).object();
    const QString firstSource = stored::uuidText(whole.sources[0].id);

    // Changes the second project, or the second source.
    const auto changed = [&](const char* list, const std::function<void(QJsonObject&)>& change) {
        // The second record is the one changed, so the first project must come through with its
        // id.
        QJsonObject object = json;
        QJsonArray records = object[list].toArray();
        QJsonObject record = records[1].toObject();
        change(record);
        records[1] = record;
        object[list] = records;
        return object;
    };
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = json;
        object[key] = value;
        return object;
    };
    QJsonObject lastSeen = json["lastSeen"].toObject();
    // The bad date stands beside the good one of the first source, which must still be read.
    lastSeen["5A1E0000-0000-4000-8000-000000000000"] = "yesterday";
    QJsonObject hints = json["hints"].toObject();
    QJsonObject byToken = hints["byToken"].toObject();
    // Only byToken is damaged; the loop below expects byDomain to come through unharmed.
    byToken["brand"] = QJsonObject {{"X", "many"}};
    hints["byToken"] = byToken;

    // The numbers are the records that remain out of two, and the text is what the notice must
    // name. A project whose list entry is bad goes alone, giving 1 and 2, while a list that isn't
    // an array loses all its projects, giving 0 and 2.
    const struct
    {
        const char* name;
        QJsonObject object;
        int projects;
        int sources;
        const char* leftOut;
    } cases[] = {
        {"an unknown file kind",
            changed("projects",
                [](QJsonObject& p) {
                    QJsonArray roles = p["roles"].toArray();
                    QJsonObject role = roles[0].toObject();
                    role["accepts"] = QJsonArray {"image", "hologram"};
                    roles[0] = role;
                    p["roles"] = roles;
                }),
            1, 2, "1 project"},
        {"a fractional colour", changed("projects", [](QJsonObject& p) { p["colorIndex"] = 2.5; }), 1, 2,
            "1 project"},
        {"an empty offload note",
            changed("projects", [](QJsonObject& p) { p["offloaded"] = QJsonObject {}; }), 1, 2, "1 project"},
        {"a source without a path", changed("sources", [](QJsonObject& s) { s.remove("path"); }), 2, 1,
            "1 folder to sort"},
        {"a date as text", with("lastSeen", lastSeen), 2, 2, "some settings"},
        {"a count as text", with("hints", hints), 2, 2, "some settings"},
        {"no list of projects", with("projects", QJsonObject {}), 0, 2, "the projects"},
        {"a project in the root", changed("projects", [](QJsonObject& p) { p["rootPath"] = "/"; }), 1, 2,
            "1 project"},
        {"a folder to sort that is relative",
            changed("sources", [](QJsonObject& s) { s["path"] = "Desktop"; }), 2, 1, "1 folder to sort"},
        {"a subfolder leaving its project",
            changed("projects",
                [](QJsonObject& p) {
                    QJsonArray roles = p["roles"].toArray();
                    QJsonObject role = roles[1].toObject();
                    // Only the subfolder is dropped for this, so both projects remain.
                    role["folder"] = "../../escaped";
                    roles[1] = role;
                    p["roles"] = roles;
                }),
            2, 2, "1 subfolder"},
    };
    for (const auto& c : cases) {
        // Copies kept aside by the case before are removed, so that exactly one is expected after
        // each load.
        for (const QString& aside : QDir(homeFolder()).entryList({"state.json.unreadable-*"}))
            QFile::remove(homeFolder() + "/" + aside);
        const QByteArray bytes = QJsonDocument(c.object).toJson();
        writeFile(AppState::filePath(), bytes);
        std::optional<QString> notice;
        const AppState state = AppState::load(&notice);
        // An assertion and not an expectation, because the first project is looked at next and
        // must be there.
        ASSERT_EQ(state.projects.size(), c.projects) << c.name;
        // The case without a list of projects leaves none, and first() needs a list that isn't
        // empty.
        if (c.projects > 0) {
            EXPECT_EQ(state.projects.first().id, whole.projects.first().id) << c.name;
        }
        EXPECT_EQ(state.sources.size(), c.sources) << c.name;
        EXPECT_EQ(state.hints.byDomain, whole.hints.byDomain) << c.name;
        EXPECT_EQ(state.lastSeen->value(firstSource), whole.lastSeen->value(firstSource)) << c.name;
        EXPECT_EQ(state.batchesHandled, whole.batchesHandled) << c.name;
        ASSERT_TRUE(notice) << c.name;
        // The full stop is part of the search, so nothing else may be named after the expected
        // words: "1 project" followed by more wouldn't match.
        EXPECT_TRUE(notice->contains(QStringLiteral("left out: %1.").arg(c.leftOut)))
            << notice->toStdString();
        const QStringList aside = QDir(homeFolder()).entryList({"state.json.unreadable-*"});
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_TRUE(notice->contains(aside.first())) << c.name;
        EXPECT_EQ(readFile(homeFolder() + "/" + aside.first()), bytes) << c.name;
        // The state file is still there with the same bytes. Here it was copied aside, whereas a
        // file that can't be read at all is moved.
        EXPECT_EQ(readFile(AppState::filePath()), bytes) << c.name;
    }
}

// An empty or cut-off state file is kept aside under a name of its own: copies kept aside before,
// under any name this second or the next could give, stay as they were.
TEST(AppState, AFileSetAsideNeverReplacesOneSetAsideBefore)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList earlier;
    // Names are taken for this second and the two after it, so the load meets one that is in use
    // even if the clock moves on during the test. At 12:00:00 they end in T120000Z, T120001Z and
    // T120002Z.
    for (int second = 0; second < 3; ++second) {
        const QString name = "state.json.unreadable-" + now.addSecs(second).toString("yyyyMMdd'T'HHmmss'Z'");
        // Each file holds its own name, so one that was replaced gives itself away at the end.
        writeFile(homeFolder() + "/" + name, name.toUtf8());
        earlier.append(name);
    }
    for (const QByteArray& damaged : {QByteArray(), QByteArray("{\"projects\": [")}) {
        writeFile(AppState::filePath(), damaged);
        std::optional<QString> notice;
        EXPECT_EQ(AppState::load(&notice), AppState());
        ASSERT_TRUE(notice);
        const qsizetype start = notice->indexOf("state.json.unreadable-");
        // The notice ends with the file's name and a full stop, so the name is the text from its
        // known start without the last character.
        const QString aside = notice->mid(start).chopped(1);
        EXPECT_FALSE(earlier.contains(aside)) << aside.toStdString();
        EXPECT_EQ(readFile(homeFolder() + "/" + aside), damaged);
    }
    for (const QString& name : std::as_const(earlier))
        EXPECT_EQ(readFile(homeFolder() + "/" + name), name.toUtf8());
}

namespace {

// The places of the sample's home: the sample sorts /home/me/Downloads.
const FolderPlaces samplePlaces {"/home/me", "/home/me/.local/share/Varnholt"};

QJsonObject withSource(const std::function<void(QJsonObject&)>& change)
{
    return withFirst("sources", change);
}

// The index must be that of one of the sample's four subfolders. A key the record already has is
// replaced.
QJsonObject withRole(int index, const char* key, const QJsonValue& value)
{
    return withProject([&](QJsonObject& p) {
        QJsonArray roles = p["roles"].toArray();
        QJsonObject role = roles[index].toObject();
        role[key] = value;
        roles[index] = role;
        p["roles"] = roles;
    });
}

// Only the name is changed, so the copy still has the first record's id.
QJsonObject withSecond(const char* list)
{
    QJsonObject object = sampleJson();
    QJsonArray records = object[list].toArray();
    QJsonObject copy = records[0].toObject();
    copy["name"] = "Copy";
    records.append(copy);
    object[list] = records;
    return object;
}

} // namespace

// Files go where a project's folder says, so a stored folder nothing may be filed into is left out
// as an unreadable record is; so is a folder to sort that is no folder of the user's.
TEST(AppState, RecordsThatBreakTheFolderRulesAreLeftOut)
{
    // Two million characters and more in a single name: well-formed JSON, yet no name to accept.
    const QString megabytes(2 * 1024 * 1024, u'n');
    // Here the numbers count what is left out, not what remains. A folder is refused when it is,
    // contains or lies inside one that is sorted: with /home/me/Downloads sorted, a project at
    // /home is refused as much as one at /home/me/Downloads/Brand. A drive that isn't plugged in
    // is no reason to drop a project.
    const struct
    {
        const char* name;
        QJsonObject object;
        int projects; // left out
        int sources;
        int subfolders;
    } cases[] = {
        {"the sample", sampleJson(), 0, 0, 0},
        {"project at the root", withProject([](QJsonObject& p) { p["rootPath"] = "/"; }), 1, 0, 0},
        {"project without a folder", withProject([](QJsonObject& p) { p["rootPath"] = ""; }), 1, 0, 0},
        {"relative project", withProject([](QJsonObject& p) { p["rootPath"] = "relproj/Beta"; }), 1, 0, 0},
        {"project at the home folder", withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/"; }), 1, 0,
            0},
        {"project at Varnholt's folder",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/.local/share/Varnholt"; }), 1, 0, 0},
        {"project inside Varnholt's folder",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/.local/share/Varnholt/x"; }), 1, 0, 0},
        {"project around Varnholt's folder",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/.local"; }), 1, 0, 0},
        {"project at a sorted folder",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/Downloads"; }), 1, 0, 0},
        {"project inside a sorted folder",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/Downloads/Brand"; }), 1, 0, 0},
        {"project around a sorted folder", withProject([](QJsonObject& p) { p["rootPath"] = "/home"; }), 1, 0,
            0},
        {"project leaving by ..",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/Work/../Downloads/x"; }), 1, 0, 0},
        {"project with a 2 MB name", withProject([&](QJsonObject& p) { p["name"] = megabytes; }), 1, 0, 0},
        {"project with a 5,000-character path",
            withProject([](QJsonObject& p) { p["rootPath"] = "/home/me/" + QString(5000, u'p'); }), 1, 0, 0},
        {"second project with the same id", withSecond("projects"), 1, 0, 0},
        {"project on a drive that isn't plugged in",
            withProject([](QJsonObject& p) { p["rootPath"] = "/media/me/Archive/Acme"; }), 0, 0, 0},
        {"source at the root", withSource([](QJsonObject& s) { s["path"] = "/"; }), 0, 1, 0},
        {"relative source", withSource([](QJsonObject& s) { s["path"] = "Downloads"; }), 0, 1, 0},
        {"source without a folder", withSource([](QJsonObject& s) { s["path"] = ""; }), 0, 1, 0},
        {"source inside Varnholt's folder",
            withSource([](QJsonObject& s) { s["path"] = "/home/me/.local/share/Varnholt/in"; }), 0, 1, 0},
        {"source with a 2 MB name", withSource([&](QJsonObject& s) { s["name"] = megabytes; }), 0, 1, 0},
        {"second source with the same id", withSecond("sources"), 0, 1, 0},
        // The home folder may be sorted, and then the sample's project lies inside it.
        {"the home folder sorted", withSource([](QJsonObject& s) { s["path"] = "/home/me"; }), 1, 0, 0},
        {"subfolder leaving the project", withRole(1, "folder", "../../x"), 0, 0, 1},
        {"subfolder leaving in the middle", withRole(1, "folder", "Assets/../../x"), 0, 0, 1},
        {"absolute subfolder", withRole(1, "folder", "/etc"), 0, 0, 1},
        {"two-letter key", withRole(1, "key", "ab"), 0, 0, 1},
        {"digit key", withRole(1, "key", "7"), 0, 0, 1},
        {"repeated key", withRole(1, "key", "l"), 0, 0, 1},
        {"repeated key in capitals", withRole(1, "key", "L"), 0, 0, 1},
        {"subfolder reached by kind alone", withRole(1, "key", ""), 0, 0, 0},
    };
    for (const auto& c : cases) {
        LeftOut leftOut;
        // The places are passed in, so the rules are tried against the sample's home and not the
        // home of whoever runs the test.
        const AppState state = appStateFromJson(c.object, leftOut, samplePlaces);
        EXPECT_EQ(leftOut.projects, c.projects) << c.name;
        EXPECT_EQ(leftOut.sources, c.sources) << c.name;
        EXPECT_EQ(leftOut.subfolders, c.subfolders) << c.name;
        // A record that breaks a rule is counted under its own kind, with nothing added to the
        // rest.
        EXPECT_EQ(leftOut.others, 0) << c.name;
        // Counted from the JSON because the cases differ: two projects with the same id leave 2 -
        // 1 = 1, while a single bad one leaves 1 - 1 = 0.
        EXPECT_EQ(state.projects.size(), c.object["projects"].toArray().size() - c.projects) << c.name;
        // Where the only project was dropped there are no subfolders to count. Otherwise the
        // sample's four remain, less the ones left out.
        if (!state.projects.isEmpty())
            EXPECT_EQ(state.projects[0].roles.size(), 4 - c.subfolders) << c.name;
    }
}

TEST(AppState, ValuesWithASafeMeaningAreMendedInPlace)
{
    QJsonObject object = withProject([](QJsonObject& p) {
        // A negative colour becomes 0, and the blank name below is replaced by the last part of
        // the project's path.
        p["colorIndex"] = -7;
        p["name"] = "  ";
    });
    object["batchesHandled"] = -5;
    LeftOut leftOut;
    AppState state = appStateFromJson(object, leftOut, samplePlaces);
    // Mended values aren't losses, so nothing may be counted for them.
    EXPECT_FALSE(leftOut.any());
    EXPECT_EQ(state.projects[0].colorIndex, 0);
    // The two Latin-1 bytes of the folder's name can't be shown as UTF-8, so each appears as the
    // replacement character U+FFFD.
    EXPECT_EQ(state.projects[0].name, "Acme \uFFFDt\uFFFD"); // the folder's name, as shown
    EXPECT_EQ(state.batchesHandled, std::nullopt);

    // 8 is the first number above the range, and it falls back to 0 just as -7 did.
    state = appStateFromJson(withProject([](QJsonObject& p) { p["colorIndex"] = 8; }), leftOut, samplePlaces);
    EXPECT_EQ(state.projects[0].colorIndex, 0);
    // A capital is lowered when the letter is free. The same "L" on another subfolder is a
    // repeated key and drops that one, as the table above has it.
    state = appStateFromJson(withRole(0, "key", "L"), leftOut, samplePlaces);
    EXPECT_EQ(state.projects[0].roles[0].key, "l");
}

// The program writes "state.json.saving", syncs it and renames it over "state.json": a run stopped
// before the rename leaves it. A whole one newer than the file is the last save, and is used; any
// other is kept aside. Either way the person is told.
TEST(AppState, ASaveCutShortIsUsedWhenWholeAndNewerElseKeptAside)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    AppState before = sampleState();
    AppState after = before;
    // The two states differ in their projects, so the loaded one shows which file was used.
    after.projects.clear(); // the removal that was saved
    const QString saving = AppState::filePath() + ".saving";
    const QByteArray whole = encodeState(after);
    // Half of the bytes is no complete JSON, as if the write had been stopped midway.
    const QByteArray cut = whole.left(whole.size() / 2);

    // A leftover has to be both whole and newer to be used; each of the two other cases fails one
    // of these conditions.
    const struct
    {
        const char* name;
        QByteArray left;
        bool newer;
        bool used;
    } cases[] = {
        {"whole and newer", whole, true, true},
        {"cut short", cut, true, false},
        {"whole but older", whole, false, false},
    };
    for (const auto& c : cases) {
        // Everything the case before left behind goes, copies kept aside included, since they are
        // counted below.
        for (const QString& name : QDir(homeFolder()).entryList(QDir::Files))
            QFile::remove(homeFolder() + "/" + name);
        // The regular save comes first, because it uses the name of the temporary itself and would
        // replace a leftover written earlier.
        before.save();
        writeFile(saving, c.left);
        const QDateTime stateTime = QFileInfo(AppState::filePath()).lastModified();
        QFile file(saving);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is set outright, 5 seconds to either side of the state file's, so the outcome
        // doesn't hang on how fast the test runs or how finely the file system dates files.
        ASSERT_TRUE(file.setFileTime(stateTime.addSecs(c.newer ? 5 : -5), QFileDevice::FileModificationTime));
        file.close();

        std::optional<QString> notice;
        const AppState loaded = AppState::load(&notice);
        EXPECT_EQ(loaded, c.used ? after : before) << c.name;
        // The leftover is gone from its name in every case, either used or moved aside, so the
        // next start doesn't come upon it again.
        EXPECT_FALSE(QFileInfo::exists(saving)) << c.name;
        ASSERT_TRUE(notice) << c.name;
        const QStringList aside = QDir(homeFolder()).entryList({"state.json.saving.unreadable-*"});
        if (c.used) {
            EXPECT_EQ(
                *notice, "Varnholt stopped while saving state.json; the save was complete and is used.");
            EXPECT_TRUE(aside.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(aside.size(), 1) << c.name;
            // The copy kept aside holds exactly the bytes that were left, also when they are cut
            // short.
            EXPECT_EQ(readFile(homeFolder() + "/" + aside.first()), c.left) << c.name;
            EXPECT_EQ(*notice,
                "Varnholt stopped while saving state.json; that save wasn’t used, and state.json.saving is "
                "kept as "
                    + aside.first() + ".")
                << c.name;
        }
    }
}
