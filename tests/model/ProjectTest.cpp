/*
 * Checks how a project picks the subfolder, or role, for a file and how that role turns into a
 * path and a label. A role is found by file kind or by key, and the project's root path is then
 * joined with the role's folder. Other tests cover the templates that new projects copy their
 * roles from, and roles read from JSON, whose folder is tidied on reading but judged only when
 * roleFolder builds a path from it.
 */
#include "model/Project.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Takes the folder before the key, the reverse of the order in Role itself.
Role role(const char* folder, const char* key, QSet<FileKind> accepts)
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

Project project(QList<Role> roles)
{
    return {QUuid::createUuid(), "Acme", "/work/Acme", 0, std::move(roles), true, std::nullopt, std::nullopt};
}

} // namespace

TEST(Project, RoleForKindFallsBackToTheFirstRoleThenTheTopLevel)
{
    const Project twoRoles
        = project({role("Links", "l", {FileKind::image}), role("Renders", "r", {FileKind::video})});
    // Neither role accepts fonts, so the first one gets them.
    EXPECT_EQ(twoRoles.roleForKind(FileKind::font).folder, "Links");
    EXPECT_EQ(twoRoles.roleForKind(FileKind::video).folder, "Renders");

    // Roles that accept nothing still count: the files go to the first one, not to the top level.
    const Project acceptsNothing = project({role("A", "a", {}), role("B", "b", {})});
    for (FileKind kind : fileKind::all())
        EXPECT_EQ(acceptsNothing.roleForKind(kind).folder, "A");

    const Project roleless = project({});
    EXPECT_EQ(roleless.roleForKind(FileKind::image), Role::topLevel());
    // The id is fixed, so top-level roles made by separate calls compare equal.
    EXPECT_EQ(Role::topLevel().id, QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000F01D")));
    EXPECT_EQ(roleless.urlForRole(Role::topLevel()), "/work/Acme");
}

TEST(Project, RoleForKeyIsCaseInsensitiveAndFirstWins)
{
    const Project p = project({role("Links", "l", {}), role("Later", "l", {}), role("Assets", "a", {})});
    // Two roles have the key "l"; the earlier one answers, for the capital letter too.
    EXPECT_EQ(p.roleForKey("L")->folder, "Links");
    EXPECT_EQ(p.roleForKey("a")->folder, "Assets");
    EXPECT_EQ(p.roleForKey("z"), std::nullopt);
    EXPECT_EQ(p.roleForKey(""), std::nullopt) << "an empty key reaches no role, even a key-less one";
}

TEST(Project, UrlsAndLabels)
{
    Project p = project({});
    EXPECT_EQ(p.urlForRole(role("Work/01 Links", "l", {})), "/work/Acme/Work/01 Links");
    // A slash at the end of the root must not be doubled in the joined path.
    p.rootPath = "/work/Acme/";
    EXPECT_EQ(p.urlForRole(role("Links", "l", {})), "/work/Acme/Links");
    EXPECT_EQ(p.labelForRole(role("Work/01 Links", "l", {}), " / "), "Acme / Links");
    EXPECT_EQ(p.labelForRole(Role::topLevel(), "/"), "Acme");

    // Only the last part of the path counts, less one leading number of one or two digits and its
    // separators. "1234 Archive" has too many digits, "2024" and "12 " would leave nothing, and
    // "1-2 Final" loses just the "1-".
    const struct
    {
        const char* folder;
        const char* label;
    } cases[] = {
        {"", "Top level"},
        {"/", "Top level"},
        {"01 Links", "Links"},
        {"02_Assets", "Assets"},
        {"2.Assets", "Assets"},
        {"2 - Assets", "Assets"},
        {"Client/03 Proofs", "Proofs"},
        {"1234 Archive", "1234 Archive"},
        {"2024", "2024"},
        {"12 ", "12 "},
        {"1-2 Final", "2 Final"},
        {"a//b/", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Role::labelForFolder(c.folder), c.label) << c.folder;
}

TEST(Project, FreshCopiesAndTemplates)
{
    EXPECT_TRUE(Role::freshCopies({}).isEmpty());
    const QList<ProjectTemplate>& templates = ProjectTemplate::all();
    ASSERT_EQ(templates.size(), 4);
    QStringList ids;
    for (const ProjectTemplate& t : templates) {
        ids.append(t.id);
        // Each kind is accepted by at most one subfolder.
        for (FileKind kind : fileKind::all()) {
            // If two roles accepted a kind, their order alone would decide where it goes.
            int accepting = 0;
            for (const Role& r : t.roles)
                accepting += r.accepts.contains(kind);
            EXPECT_LE(accepting, 1) << t.id.toStdString();
        }
    }
    EXPECT_EQ(ids, (QStringList {"standard", "motion", "print", "personal"}));
    // Every call must give the same list, not a new one, so references into it stay usable.
    EXPECT_EQ(&ProjectTemplate::all(), &templates);
    EXPECT_EQ(templates[1].roles[3].folder, "Renders");
    // A role that accepts nothing and isn't first is never picked by kind; files reach it only by
    // choice.
    EXPECT_TRUE(templates[1].roles[3].accepts.isEmpty());

    const QList<Role> copies = Role::freshCopies(templates[0].roles);
    ASSERT_EQ(copies.size(), templates[0].roles.size());
    for (qsizetype i = 0; i < copies.size(); ++i) {
        // New ids keep projects made from one template from sharing roles; the rest is copied
        // unchanged.
        EXPECT_NE(copies[i].id, templates[0].roles[i].id);
        EXPECT_EQ(copies[i].key, templates[0].roles[i].key);
        EXPECT_EQ(copies[i].folder, templates[0].roles[i].folder);
        EXPECT_EQ(copies[i].accepts, templates[0].roles[i].accepts);
    }
}

TEST(Project, FilesIntoSourceOnlyWithoutRoles)
{
    const QList<Source> sources {{QUuid::createUuid(), "Downloads", "/Users/a/Downloads", "s"}};
    Project p = project({});
    // The slash at the end must not hide that this is the source's own folder.
    p.rootPath = "/Users/a/Downloads/";
    EXPECT_TRUE(p.filesIntoSource(sources));
    // With a role, files go into a subfolder instead, so the project no longer files into the
    // source.
    p.roles.append(role("Links", "l", {}));
    EXPECT_FALSE(p.filesIntoSource(sources));
    p.roles.clear();
    p.rootPath = "/Users/a/Desktop";
    EXPECT_FALSE(p.filesIntoSource(sources));
}

// A state file edited by hand may hold subfolders the editor would never save: a leading "/"
// reads as the editor saves it, and one leading out of the project is refused where files go.
TEST(Project, StoredSubfoldersStayInsideTheProject)
{
    // Reading drops leading, doubled and trailing slashes but leaves ".." alone. "Links/../Other"
    // ends at /work/Acme/Other and is allowed, while "Links/../../Outside" climbs one level above
    // the project.
    const struct
    {
        const char* stored;
        const char* read;
        bool inside;
    } cases[] = {
        {"Links", "Links", true},
        {"/Links", "Links", true},
        {"//Links//Old/", "Links/Old", true},
        {"", "", true},
        {"../Outside", "../Outside", false},
        {"Links/../../Outside", "Links/../../Outside", false},
        {"Links/../Other", "Links/../Other", true},
    };
    for (const auto& c : cases) {
        const Role stored = roleFromJson(QJsonObject {{"id", "6F1C2A9E-5B7D-4E3A-9C1F-0D2B8A4E6C11"},
            {"key", "l"}, {"folder", c.stored}, {"accepts", QJsonArray {}}});
        EXPECT_EQ(stored.folder, c.read) << c.stored;
        try {
            const QString folder = roleFolder(project({stored}), stored);
            EXPECT_TRUE(c.inside) << c.stored << " gave " << qPrintable(folder);
            // The slash matters: a neighbour such as /work/AcmeOld would pass a bare prefix test.
            EXPECT_TRUE(folder == "/work/Acme" || folder.startsWith("/work/Acme/")) << c.stored;
        } catch (const FileOpsError& error) {
            EXPECT_FALSE(c.inside) << c.stored;
            EXPECT_EQ(error, FileOpsError::outsideProject(c.stored));
        }
    }
}
