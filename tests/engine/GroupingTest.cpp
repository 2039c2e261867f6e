/*
 * Checks which cards are joined into one and by which keys. The group tests turn short specs into
 * cards, pass them through groupRelated and compare the result in its text form, so a wrong
 * leading card or a wrong order fails as well. The key tests call stemKey and similarNameKey
 * directly, which shows the reason when two names do or don't meet. Dates are seconds relative to
 * one base time, so a negative number is an older file.
 */
#include "engine/Grouping.h"
#include "CardFixtures.h"

#include <gtest/gtest.h>

using namespace cardFixtures;

namespace {

constexpr qint64 day = 24 * 60 * minute;

// One deck before and after grouping. The expected texts use the form of describe(), where the
// card before the braces leads the group.
struct GroupCase
{
    const char* what;
    QList<CardSpec> cards; // newest first
    QStringList expected;
};

void expectGroups(const QList<GroupCase>& cases)
{
    for (const GroupCase& test : cases)
        EXPECT_EQ(describe(SourceScanner::groupRelated(cards(test.cards))), test.expected) << test.what;
}

} // namespace

TEST(Grouping, StemKeys)
{
    // The key is in lower case and without the extension. A compressed tar loses both of its
    // endings, while "v1.2.zip" loses just the last and keeps its "v1.2".
    const std::pair<CardSpec, const char*> cases[] = {
        {{"Report.PDF", 0}, "report"},
        {{"site.tar.gz", 0}, "site"},
        {{"site.TAR.xz", 0}, "site"},
        {{"v1.2.zip", 0}, "v1.2"},
        {{"Fonts.v2", 0, std::nullopt, true}, "fonts.v2"}, // a folder keeps its whole name
        {{"Edit.fcpbundle", 0, std::nullopt, true}, "edit"}, // a design bundle is no plain folder
        {{"README", 0}, "readme"},
    };
    for (const auto& [spec, expected] : cases)
        EXPECT_EQ(SourceScanner::stemKey(card(spec)), QString::fromLatin1(expected)) << qPrintable(spec.name);
}

TEST(Grouping, JoinsFilesSharingAStem)
{
    // Stems join by the gap between neighbours: the chain has steps of 800 seconds and joins
    // although its ends are 1600 apart, while a single gap of 16 minutes, 960 seconds, is too
    // long. An archive and its folder join even days apart, and the folder leads although it is
    // the older one.
    expectGroups({
        {"an archive and the folder it was unpacked to, days apart, folder first",
            {{"Assets.zip", 0}, {"assets", -3 * day, std::nullopt, true}}, {"assets{Assets.zip}"}},
        {"a compressed tar beside its folder", {{"site", 0, std::nullopt, true}, {"site.tar.gz", -minute}},
            {"site{site.tar.gz}"}},
        {"a folder and a document never join", {{"notes", 0, std::nullopt, true}, {"notes.txt", 0}},
            {"notes", "notes.txt"}},
        {"two folders never join", {{"Proj", 0, std::nullopt, true}, {"proj", 0, std::nullopt, true}},
            {"Proj", "proj"}},
        {"one name in two formats ten minutes apart", {{"logo.png", 0}, {"logo.pdf", -10 * minute}},
            {"logo.png{logo.pdf}"}},
        {"sixteen minutes apart", {{"logo.png", 0}, {"logo.pdf", -16 * minute}}, {"logo.png", "logo.pdf"}},
        {"a chain joins although its ends are far apart", {{"x.png", 1600}, {"x.pdf", 800}, {"x.svg", 0}},
            {"x.png{x.pdf,x.svg}"}},
        {"extensions differing only in case", {{"y.PNG", 0}, {"y.png", 0}}, {"y.PNG", "y.png"}},
        {"an undated file joins nothing by time", {{"z.png", 0}, {"z.pdf", std::nullopt}},
            {"z.png", "z.pdf"}},
    });
}

TEST(Grouping, JoinsFamiliesOfVersionsAndCameraShots)
{
    // A family's time counts from its first card: doc_v1 is 10 minutes from doc_v2 but 20 from
    // doc_v3, so it stays out. Camera shots meet when their numbers agree without the last two
    // digits: 1299 and 1234 share 12, 1301 has 13. In the last case describe() would leave out
    // art_v1.jpg if the pair were nested in the group, so the expected text also proves that the
    // group is flat.
    expectGroups({
        {"two versions from one site",
            {{"poster_v2.png", 0, "a.com"}, {"poster_v1.png", -14 * minute, "A.com"}},
            {"poster_v2.png{poster_v1.png}"}},
        {"versions from different sites",
            {{"poster_v2.png", 0, "a.com"}, {"poster_v1.png", -minute, "b.com"}},
            {"poster_v2.png", "poster_v1.png"}},
        {"versions of different kinds", {{"poster_v2.png", 0}, {"poster_v1.pdf", -minute}},
            {"poster_v2.png", "poster_v1.pdf"}},
        {"versions twenty minutes apart", {{"poster_v2.png", 0}, {"poster_v1.png", -20 * minute}},
            {"poster_v2.png", "poster_v1.png"}},
        {"separators space, full stop and hyphen",
            {{"a b v3.png", 0}, {"a b.v2.png", -1}, {"a b-v1.png", -2}},
            {"a b v3.png{a b.v2.png,a b-v1.png}"}},
        {"a version name without a letter is no family", {{"2024_v4.png", 0}, {"2024_v3.png", -minute}},
            {"2024_v4.png", "2024_v3.png"}},
        {"one version in two formats is no family", {{"cover_v1.png", 0}, {"cover_v1.jpg", -minute}},
            {"cover_v1.png{cover_v1.jpg}"}},
        {"a family's window does not slide",
            {{"doc_v3.png", 0}, {"doc_v2.png", -10 * minute}, {"doc_v1.png", -20 * minute}},
            {"doc_v3.png{doc_v2.png}", "doc_v1.png"}},
        {"camera shots of one hundred", {{"IMG_1299.JPG", 0}, {"IMG_1234.JPG", -minute}},
            {"IMG_1299.JPG{IMG_1234.JPG}"}},
        {"camera shots across a hundred", {{"IMG_1301.JPG", 0}, {"IMG_1299.JPG", -minute}},
            {"IMG_1301.JPG", "IMG_1299.JPG"}},
        {"camera prefixes with and without separator", {{"DSCN0412.jpg", 0}, {"dscn-0413.jpg", -1}},
            {"DSCN0412.jpg{dscn-0413.jpg}"}},
        {"camera names on documents", {{"DSC_1235.pdf", 0}, {"DSC_1234.pdf", -minute}},
            {"DSC_1235.pdf", "DSC_1234.pdf"}},
        {"a photo and movie of one shot take no part in a family",
            {{"IMG_0001.JPG", 0}, {"IMG_0001.MOV", -1}, {"IMG_0002.JPG", -2}},
            {"IMG_0001.JPG{IMG_0001.MOV}", "IMG_0002.JPG"}},
        {"a stem pair of one version joins its family flat",
            {{"art_v2.png", 0}, {"art_v1.png", -60}, {"art_v1.jpg", -61}},
            {"art_v2.png{art_v1.png,art_v1.jpg}"}},
    });
}

TEST(Grouping, DuplicatesStaySingle)
{
    QList<FileItem> items
        = cards({{"logo (1).png", 0}, {"logo (1).pdf", -1}, {"shot_v2.png", -2}, {"shot_v1.png", -3}});
    // Unmarked, the first two cards would join by their stem and the last two as versions. Marking
    // one card of each pair is enough to keep both cards single.
    items[0].duplicateOf = QStringLiteral("/home/me/Downloads/logo.png");
    items[2].duplicateOf = QStringLiteral("/home/me/Downloads/shot.png");
    EXPECT_EQ(describe(SourceScanner::groupRelated(items)),
        (QStringList {"logo (1).png=>logo.png", "logo (1).pdf", "shot_v2.png=>shot.png", "shot_v1.png"}));
}

TEST(Grouping, SimilarNameKeys)
{
    const auto key = [](const CardSpec& spec) { return SourceScanner::similarNameKey(card(spec)); };
    EXPECT_EQ(key({"Poster_V2.png", 0, "Cdn.Example"}),
        (SimilarNameKey {SimilarNameKey::Family::version, "poster", FileKind::image, "cdn.example"}));
    // The last two digits are dropped, so the shots 123400 to 123499 share this key. The prefix is
    // part of the key in lower case, which keeps different cameras' names apart.
    EXPECT_EQ(key({"IMG_123456.heic", 0}),
        (SimilarNameKey {SimilarNameKey::Family::camera, "img:1234", FileKind::image, std::nullopt}));
    EXPECT_EQ(key({"dscf0007.mp4", 0}),
        (SimilarNameKey {SimilarNameKey::Family::camera, "dscf:00", FileKind::video, std::nullopt}));
    // No key for an archive, a folder, camera numbers of 3 or 7 digits, a version number of 7
    // digits, or a "v2" without a separator before it.
    for (const CardSpec& none : QList<CardSpec> {{"bundle_v2.zip", 0}, {"shots_v2", 0, std::nullopt, true},
             {"IMG_123.JPG", 0}, {"IMG_1234567.JPG", 0}, {"x_v1234567.png", 0}, {"xv2.png", 0}})
        EXPECT_EQ(key(none), std::nullopt) << qPrintable(none.name);
}
