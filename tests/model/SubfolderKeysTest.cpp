/*
 * Checks how subfolders become roles with one-letter shortcut keys. Table-driven tests first cover
 * the pure steps: choosing a free key, turning a folder name into a role and into file kinds,
 * adding a role and cleaning typed input. The last test runs the whole path over real folders in a
 * temporary place. The used-key set links the steps, since each role made for a folder adds its
 * key there and so narrows the choice for the next folder.
 */
#include "model/SubfolderKeys.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace subfolderKeys;

TEST(SubfolderKeys, FirstFreeKey)
{
    const struct
    {
        QStringList candidates;
        QStringList used;
        std::optional<QString> key;
    } cases[] = {
        {{"a", "b"}, {}, "a"},
        {{"a", "b"}, {"a"}, "b"},
        {{"a", "b"}, {"a", "b"}, std::nullopt},
        {{}, {}, std::nullopt},
        {{"g", "s", "g"}, {"g"}, "s"},
        {{"", "a"}, {""}, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstFreeKey(c.candidates, QSet<QString>(c.used.begin(), c.used.end())), c.key)
            << c.candidates.join(',').toStdString();
    // The alphabet has 24 letters because g and s are left out, though a folder name may still
    // supply them.
    EXPECT_EQ(alphabetLetters().join(""), "abcdefhijklmnopqrtuvwxyz");
}

TEST(SubfolderKeys, KeysForFolders)
{
    const struct
    {
        const char* name;
        QStringList used;
        const char* key;
    } cases[] = {
        {"Links", {}, "l"},
        {"Links", {"l"}, "i"},
        {"Links", {"l", "i"}, "n"},
        {"Links", {"l", "i", "n", "k", "s"}, "a"},
        {"2024", {}, "a"},
        {"2024", {"a", "b"}, "c"},
        {"Ströme", {"s", "t", "r"}, "ö"},
    };
    for (const auto& c : cases) {
        // The set must be a named, mutable variable: roleForFolder adds the key it picks, which
        // the check on used relies on. For Links with l and i taken, n is picked and inserted.
        QSet<QString> used(c.used.begin(), c.used.end());
        const Role role = roleForFolder(QString::fromUtf8(c.name), used);
        EXPECT_EQ(role.key, QString::fromUtf8(c.key)) << c.name;
        EXPECT_TRUE(used.contains(role.key));
        EXPECT_EQ(role.folder, QString::fromUtf8(c.name));
    }

    // The name 2024 offers no letter and the set holds the whole alphabet, so neither source has a
    // key left.
    QSet<QString> all;
    for (const QString& letter : alphabetLetters())
        all.insert(letter);
    all.insert("l");
    all.insert("k");
    EXPECT_EQ(roleForFolder("2024", all).key, "");
    EXPECT_TRUE(all.contains(""));
}

TEST(SubfolderKeys, KindsForFolderNames)
{
    using K = FileKind;
    // A name needn't collect kinds from all its words: Audio Renders accepts video but not audio.
    const struct
    {
        const char* name;
        QSet<FileKind> kinds;
    } cases[] = {
        {"Links", {K::image, K::vector, K::design}},
        {"Audio Renders", {K::video}},
        {"Invoices", {K::audio}},
        {"Prototypes", {K::font}},
        {"Preferences", {K::image}},
        {"Deliverables", {K::document, K::presentation, K::spreadsheet}},
        {"B-Roll", {K::video}},
        {"Misc", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindsForFolder(c.name), c.kinds) << c.name;
}

TEST(SubfolderKeys, NewRoleAndCleanKey)
{
    const QList<Role> abc {{QUuid::createUuid(), "a", "A", {}}, {QUuid::createUuid(), "b", "B", {}},
        {QUuid::createUuid(), "c", "C", {}}};
    const Role added = newRole(abc);
    EXPECT_EQ(added.key, "d");
    EXPECT_TRUE(added.folder.isEmpty());
    EXPECT_TRUE(added.accepts.isEmpty());

    QList<Role> full;
    for (const QString& letter : alphabetLetters())
        full.append({QUuid::createUuid(), letter, letter, {}});
    EXPECT_EQ(newRole(full).key, "");

    // Typed text is lowercased and its last letter wins, so lk gives k and a new keystroke
    // replaces the old key. Photos gives s, which shows that a typed key may be a letter the
    // alphabet skips.
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {{"L", "l"}, {"7", ""}, {"lk", "k"}, {"Photos", "s"}, {"", ""}, {"É", "é"}};
    for (const auto& c : cases)
        EXPECT_EQ(cleanKey(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

TEST(SubfolderKeys, RolesFromSubfolders)
{
    TestEnvironment environment;
    const QString project = environment.root() + "/Project";
    // The two conflict folders differ only in case, so this needs a case-sensitive file system.
    // Only the lowercase one is left out of the roles, along with the hidden folder.
    for (const char* name : {"Renders", "Links", "Deliverables", ".cache", "_conflicts", "_Conflicts"})
        QDir().mkpath(project + "/" + name);
    writeFile(project + "/notes.txt");

    const auto roles = rolesFromSubfolders(project);
    ASSERT_TRUE(roles);
    QStringList summary;
    for (const Role& role : *roles)
        summary.append(role.folder + ":" + role.key);
    EXPECT_EQ(summary, (QStringList {"_Conflicts:c", "Deliverables:d", "Links:l", "Renders:r"}));

    const QString numbered = environment.root() + "/Numbered";
    // One folder more than the alphabet has letters, so the last gets none. Folder 9 must come
    // before 10, which a plain text sort would reverse.
    for (int index = 1; index <= 25; ++index)
        QDir().mkpath(numbered + "/" + QString::number(index));
    const auto numberedRoles = rolesFromSubfolders(numbered);
    ASSERT_TRUE(numberedRoles);
    ASSERT_EQ(numberedRoles->size(), 25);
    EXPECT_EQ((*numberedRoles)[8].folder, "9");
    EXPECT_EQ((*numberedRoles)[9].folder, "10");
    EXPECT_EQ((*numberedRoles)[6].key, "h") << "the fallback skips g";
    EXPECT_EQ((*numberedRoles)[24].key, "");

    const QString onlyFiles = environment.root() + "/Files";
    writeFile(onlyFiles + "/a.txt");
    EXPECT_EQ(rolesFromSubfolders(onlyFiles), std::nullopt);
    EXPECT_EQ(rolesFromSubfolders(environment.root() + "/missing"), std::nullopt);
}
