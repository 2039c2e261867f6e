#include "model/AppState.h"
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

AppState sampleState()
{
    AppState state;
    state.sources = {{QUuid::createUuid(), "Downloads", "/home/me/Downloads", "arrow.down.circle"}};
    // A folder whose name is not UTF-8 (Latin-1 "Été") must come back with its bytes.
    Project project {QUuid::createUuid(), "Acme – Brand", pathFromNative("/home/me/Work/Acme \xc9t\xe9"), -3,
        Role::freshCopies(ProjectTemplate::all().first().roles), false, std::nullopt, std::nullopt};
    project.offloaded = OffloadNote {"Archive", "D0C5-1A2B", "/media/me/Archive/Acme",
        QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC)};
    project.drive = ProjectDrive {"D0C5-1A2B", "Archive", "Acme"};
    state.projects = {project};
    FileItem filed;
    filed.url = "/d/brand logo.png";
    filed.originDomain = "example.com";
    state.hints.learn(filed, project.id);
    state.driveDestinations = {{"D0C5-1A2B", "/media/me/Archive"}};
    state.lastSeen = QMap<QString, QDateTime> {
        {stored::uuidText(state.sources[0].id), QDateTime::fromMSecsSinceEpoch(1765000000500, Qt::UTC)}};
    state.onboarded = true;
    state.batchesHandled = 3;
    return state;
}

QJsonObject sampleJson()
{
    return QJsonDocument::fromJson(encodeState(sampleState())).object();
}

bool decodes(const QJsonObject& object)
{
    try {
        appStateFromJson(object);
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

// Changes one value inside the sample's first project.
QJsonObject withProject(const std::function<void(QJsonObject&)>& change)
{
    QJsonObject object = sampleJson();
    QJsonArray projects = object["projects"].toArray();
    QJsonObject project = projects[0].toObject();
    change(project);
    projects[0] = project;
    object["projects"] = projects;
    return object;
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
    EXPECT_EQ(readFile(AppState::filePath()), first);

    // Keys appear in sorted order at the top and inside a project.
    const QString text = QString::fromUtf8(first);
    QStringList order;
    for (const char* key : {"\"batchesHandled\"", "\"driveDestinations\"", "\"hints\"", "\"lastSeen\"",
             "\"onboarded\"", "\"projects\"", "\"sources\""})
        order.append(QString::number(text.indexOf(key)).rightJustified(8, '0'));
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(order, sorted);
    EXPECT_LT(text.indexOf("\"colorIndex\""), text.indexOf("\"drive\""));
    EXPECT_LT(text.indexOf("\"isPinned\""), text.indexOf("\"rootPath\""));
    EXPECT_TRUE(text.contains(stored::uuidText(state.projects[0].id))); // upper-case UUIDs
    EXPECT_TRUE(text.contains("\"Acme – Brand\""));
}

TEST(AppState, AbsentOptionalsAreLeftOut)
{
    TestEnvironment environment;
    AppState state;
    state.sources.clear();
    state.save();
    const QJsonObject object = QJsonDocument::fromJson(readFile(AppState::filePath())).object();
    EXPECT_EQ(object.keys(), (QStringList {"driveDestinations", "hints", "projects", "sources"}));
    EXPECT_EQ(AppState::load(), state);
}

TEST(AppState, DecodingIsStrict)
{
    const auto without = [](const char* key) {
        QJsonObject object = sampleJson();
        object.remove(key);
        return object;
    };
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject object = sampleJson();
        object[key] = value;
        return object;
    };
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
             p.remove("drive");
             p.remove("offloaded");
         }),
            true},
        {"unknown kind", withProject([](QJsonObject& p) {
             QJsonArray roles = p["roles"].toArray();
             QJsonObject role = roles[0].toObject();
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
        role["accepts"] = QJsonArray {"image", "image", "font"};
        roles[0] = role;
        p["roles"] = roles;
    });
    EXPECT_EQ(appStateFromJson(object).projects[0].roles[0].accepts,
        (QSet<FileKind> {FileKind::image, FileKind::font}));
}

TEST(AppState, UnreadableFileIsMovedAsideNotLost)
{
    TestEnvironment environment;
    QDir().mkpath(homeFolder());
    const QByteArray damaged = "{\"projects\": [], \"sources\": ";
    writeFile(AppState::filePath(), damaged);

    const AppState state = AppState::load();
    EXPECT_EQ(state.projects.size(), 0);
    EXPECT_FALSE(QFile::exists(AppState::filePath()));
    const QStringList aside = QDir(homeFolder()).entryList({"state.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(homeFolder() + "/" + aside.first()), damaged);

    // A second damaged file in the same second gets its own name.
    writeFile(AppState::filePath(), "[]");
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
                AppState().save();
                QFile::rename(path, path + ".real");
                makeLink(path, "state.json.real");
            }},
        {"too large", [](const QString& path) { QFile(writeFile(path)).resize(AppState::largestFile + 1); }},
    };
    for (const auto& c : cases) {
        c.make(AppState::filePath());
        EXPECT_TRUE(AppState::load().projects.isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo(AppState::filePath()).exists() || QFileInfo(AppState::filePath()).isSymLink())
            << c.name << ": set aside";
    }
    EXPECT_EQ(
        QDir(homeFolder()).entryList({"state.json.unreadable-*"}, QDir::AllEntries | QDir::System).size(), 4);
}

TEST(AppState, MissingFileGivesDefaultsAndFirstSaveCreatesTheHome)
{
    TestEnvironment environment;
    const QString home = environment.root() + "/not/yet/there";
    qputenv("VARNHOLT_HOME", home.toUtf8());
    EXPECT_EQ(AppState::load(), AppState());
    EXPECT_FALSE(QDir(home).exists());
    AppState().save();
    EXPECT_TRUE(QFile::exists(home + "/state.json"));
}

TEST(AppState, SaveFailurePrintsOneLineAndKeepsGoing)
{
    TestEnvironment environment;
    const QString blocker = writeFile(environment.root() + "/plain-file");
    qputenv("VARNHOLT_HOME", (blocker + "/home").toUtf8());
    testing::internal::CaptureStdout();
    AppState().save();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Varnholt: couldn't save state: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

TEST(AppState, HomeFolderComesFromTheEnvironmentLiterally)
{
    TestEnvironment environment;
    qputenv("VARNHOLT_HOME", "~/unexpanded");
    EXPECT_EQ(homeFolder(), "~/unexpanded");
    qunsetenv("VARNHOLT_HOME");
    EXPECT_EQ(homeFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/Varnholt");
}
