/*
 * Turns finished sittings into receipt lines and checks their wording, order and numbers. A
 * summary made by hand goes through receipt::lines with a source name, a lookup from project id to
 * project, an end time and a locale; what comes back is compared by line id, then by text, value
 * and bar. End time and locale are constants, so the expected strings can be literals. The end
 * time, the duration, the spoken text and the torn paper outline are also checked by themselves.
 */
#include "motion/ReceiptLines.h"

#include "model/StoredForm.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Row = SittingSummary::Row;

// Fixed rather than taken from the system, so that units and dates read the same on any machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Draws a new id at each call, so a test must keep the project it made to refer to it again.
Project named(const QString& name, int colorIndex)
{
    return {QUuid::createUuid(), name, "/work/" + name, colorIndex, {}, true, std::nullopt, std::nullopt};
}

// The sitting ended at 23:05 local time on 4 March 2026.
const QDateTime ended(QDate(2026, 3, 4), QTime(23, 5));

SittingSummary sitting(qint64 filed, qint64 trashed, qint64 bytes, double duration, QList<Row> rows)
{
    SittingSummary made;
    made.filed = filed;
    made.trashed = trashed;
    made.bytes = bytes;
    made.duration = duration;
    made.rows = std::move(rows);
    return made;
}

// Row ids end in a UUID that changes from run to run, so they are cut down to "row"; expected
// lists then show how many rows there are and where they stand.
QStringList ids(const QList<ReceiptLine>& lines)
{
    QStringList found;
    for (const ReceiptLine& line : lines)
        found.append(line.id.startsWith("row ") ? QStringLiteral("row") : line.id);
    return found;
}

// Returns a copy, and nullopt when no line has the id, which is how a left-out line shows.
std::optional<ReceiptLine> lineWithID(const QList<ReceiptLine>& lines, const QString& id)
{
    for (const ReceiptLine& line : lines) {
        if (line.id == id)
            return line;
    }
    return std::nullopt;
}

} // namespace

TEST(ReceiptLines, PrintWhatTheSittingDid)
{
    const Project acme = named("Acme", 2);
    // Knows Acme alone. Other ids get nullopt, as for a project that no longer exists.
    const auto lookup = [&](const QUuid& id) -> std::optional<Project> {
        return id == acme.id ? std::optional(acme) : std::nullopt;
    };
    // The first count goes to Acme, the rest to new ids the lookup can't resolve: rows({2, 1}) is
    // two files for Acme and one for an unknown project.
    const auto rows = [&](QList<qint64> files) {
        QList<Row> made;
        for (qint64 count : files)
            made.append({made.isEmpty() ? acme.id : QUuid::createUuid(), count, {}});
        return made;
    };
    // The cases sit on the edges where lines come and go: no filed files drops "filed", rule2 and
    // the rows, no trashed files drops "trashed", and 0 bytes drops "bytes". Six rows still fit;
    // with eight, six are printed and "more" stands for the others. Sizes count in thousands, so
    // 1'534'000 bytes read 1.5 MB.
    const struct {
        const char* what;
        SittingSummary summary;
        QStringList ids;
        QList<std::pair<const char*, const char*>> values; // line id, its value
    } cases[] = {
        {"one file into one project", sitting(1, 0, 2'000'000, 30, {{acme.id, 1, {}}}),
            {"title", "when", "rule1", "filed", "bytes", "time", "rule2", "row", "rule3", "clear", "bye"},
            {{"filed", "1 file"}, {"bytes", "2 MB"}, {"time", "Under a minute"}}},
        {"everything to the Trash", sitting(0, 3, 1'534'000, 150, {}),
            {"title", "when", "rule1", "trashed", "bytes", "time", "rule3", "clear", "bye"},
            {{"trashed", "3"}, {"bytes", "1.5 MB"}, {"time", "3 min"}}},
        {"nothing left the folder in bytes", sitting(2, 1, 0, 60, rows({2})),
            {"title", "when", "rule1", "filed", "trashed", "time", "rule2", "row", "rule3", "clear", "bye"},
            {{"filed", "2 files"}, {"time", "1 min"}}},
        {"six projects fit", sitting(21, 0, 999, 89, rows({6, 5, 4, 3, 2, 1})),
            {"title", "when", "rule1", "filed", "bytes", "time", "rule2", "row", "row", "row", "row", "row", "row",
                "rule3", "clear", "bye"},
            {{"bytes", "999 bytes"}, {"time", "1 min"}}},
        {"eight projects: two more", sitting(36, 0, 12'345, 90, rows({8, 7, 6, 5, 4, 3, 2, 1})),
            {"title", "when", "rule1", "filed", "bytes", "time", "rule2", "row", "row", "row", "row", "row", "row",
                "more", "rule3", "clear", "bye"},
            {{"bytes", "12 KB"}, {"time", "2 min"}}},
    };
    for (const auto& c : cases) {
        const QList<ReceiptLine> lines = receipt::lines(c.summary, "Downloads", lookup, ended, english);
        EXPECT_EQ(ids(lines), c.ids) << c.what;
        for (const auto& [id, value] : c.values) {
            const auto line = lineWithID(lines, id);
            ASSERT_TRUE(line) << c.what << ": " << id;
            EXPECT_EQ(line->value, value) << c.what << ": " << id;
        }
        EXPECT_EQ(lineWithID(lines, "clear")->text, "Downloads is clear") << c.what;
        // With 0 bytes there is no such line, and the default ReceiptLine put in its place has an
        // empty text.
        EXPECT_EQ(lineWithID(lines, "bytes").value_or(ReceiptLine {}).text,
            c.summary.bytes > 0 ? "Out of Downloads" : "") << c.what;
    }
    // Eight rows less the six printed leave the 2 in the text.
    const QList<ReceiptLine> many = receipt::lines(
        sitting(36, 0, 0, 0, rows({8, 7, 6, 5, 4, 3, 2, 1})), "Downloads", lookup, ended, english);
    EXPECT_EQ(lineWithID(many, "more")->text, "+ 2 more projects");
}

TEST(ReceiptLines, ProjectRowsShowTheirShareAndSubfolders)
{
    const Project acme = named("Acme", 2);
    const QUuid gone = QUuid::createUuid();
    const QUuid empty = QUuid::createUuid();
    // The bar measures a row against the largest row, not against the total: 10 / 10 = 1, 5 / 10 =
    // 0.5 (5 of the 15 filed would be a third) and 0 / 10 = 0.
    const SittingSummary summary = sitting(15, 0, 0, 0,
        {{acme.id, 10, {{"Images", 7}, {"Docs", 3}}}, {gone, 5, {}}, {empty, 0, {{"Misc", 0}}}});
    const QList<ReceiptLine> lines = receipt::lines(summary, "Desktop",
        [&](const QUuid& id) { return id == acme.id ? std::optional(acme) : std::nullopt; }, ended, english);

    // A row's id is "row " and the stored form of its project's UUID, so the same text has to be
    // built here to find it.
    const auto row = lineWithID(lines, "row " + stored::uuidText(acme.id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text, "Acme");
    EXPECT_EQ(row->value, "10");
    EXPECT_TRUE(row->hasColor);
    EXPECT_EQ(row->colorIndex, 2);
    EXPECT_DOUBLE_EQ(row->bar, 1);
    EXPECT_EQ(row->roles, "Images 7 · Docs 3");

    // A project deleted since: a grey row under a plain name, half as long as the largest.
    const auto deleted = lineWithID(lines, "row " + stored::uuidText(gone));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->text, "Project");
    EXPECT_FALSE(deleted->hasColor);
    EXPECT_DOUBLE_EQ(deleted->bar, 0.5);
    EXPECT_EQ(deleted->roles, "");
    EXPECT_DOUBLE_EQ(lineWithID(lines, "row " + stored::uuidText(empty))->bar, 0);
}

TEST(ReceiptLines, TellWhenTheSittingEndedInTheLocale)
{
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {
        {english, "Downloads · Mar 4, 2026 11:05 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "Downloads · 4. März 2026 23:05"},
        {QLocale::c(), "Downloads · Mar 4, 2026 11:05 PM"}, // no language of the user's: no seconds
    };
    for (const auto& c : cases) {
        // Some locale data puts a narrow no-break space (U+202F) before AM and PM, other data a
        // plain one; replacing it lets one expected text serve for both.
        EXPECT_EQ(receipt::whenText("Downloads", ended, c.locale).replace(QChar(0x202f), ' '), c.text)
            << c.locale.name().toStdString();
    }
    // A very long name gives up its middle, so that the time still shows on a few lines.
    const QString when = receipt::whenText(QString("Shared drive ").repeated(20) + "end", ended, english);
    // The name of 20 * 13 + 3 = 263 characters shrinks to 63: the first 31, an ellipsis and the
    // last 31. The kind of space before PM doesn't matter here, since either is one character.
    EXPECT_EQ(when.size(), 63 + QString(" · Mar 4, 2026 11:05 PM").size());
    EXPECT_TRUE(when.startsWith(QString("Shared drive Shared drive Share") + QChar(0x2026))
        && when.contains("drive end · Mar 4, 2026")) << when.toStdString();
    // A moment stored in UTC is shown in local time.
    EXPECT_EQ(receipt::whenText("Downloads", ended.toUTC(), english).replace(QChar(0x202f), ' '),
        "Downloads · Mar 4, 2026 11:05 PM");
}

TEST(ReceiptLines, DurationsInMinutes)
{
    // From 60 seconds on, minutes are rounded with halves going up: 89 / 60 = 1.48 gives 1, 90 /
    // 60 = 1.5 gives 2 and 150 / 60 = 2.5 gives 3. Long sittings stay in minutes. NaN has to end
    // in the first wording instead of being turned into a number.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "Under a minute"}, {59.99, "Under a minute"}, {60, "1 min"}, {89, "1 min"}, {90, "2 min"},
        {150, "3 min"}, {7200, "120 min"}, {qQNaN(), "Under a minute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(receipt::durationText(c.seconds), c.text) << c.seconds;
}

TEST(ReceiptLines, AreReadAloudAsOneText)
{
    const Project acme = named("Acme", 0);
    const SittingSummary summary = sitting(2, 1, 0, 0, {{acme.id, 2, {{"Images", 2}}}});
    const QString spoken = receipt::spokenText(receipt::lines(
        summary, "Downloads", [&](const QUuid&) { return std::optional(acme); }, ended, english));
    // Each spoken line joins text, value and subfolders with commas and leaves out the empty ones.
    // The rules have nothing to say and drop out, and with 0 bytes there is no size line.
    EXPECT_EQ(spoken.split('\n'),
        (QStringList {"VARNHOLT", receipt::whenText("Downloads", ended, english), "Filed, 2 files", "Trashed, 1",
            "Time, Under a minute", "Acme, 2, Images 2", "Downloads is clear", "See you next download"}));
}

TEST(ReceiptLines, PaperHasTeethOfAboutEightPoints)
{
    // 320 / 8 = 40 teeth with two points each. Point 0 is the left end of the top edge, 1 to 80
    // run right along it, 81 steps down to the bottom edge, 82 to 161 run back left, and 162
    // closes the outline on the first point. The teeth are 4 deep, hence y from 0 to 4 and from
    // 196 to 200.
    const QList<QPointF> outline = receipt::tornEdges(320, 200);
    ASSERT_EQ(outline.size(), 1 + 2 * 40 + 1 + 2 * 40 + 1); // 40 teeth at the top and at the bottom
    EXPECT_EQ(outline.first(), QPointF(0, 4));
    EXPECT_EQ(outline[1], QPointF(4, 0));
    EXPECT_EQ(outline[2], QPointF(8, 4));
    EXPECT_EQ(outline[81], QPointF(320, 196));
    EXPECT_EQ(outline[82], QPointF(316, 200));
    EXPECT_EQ(outline.last(), outline.first());
    // 5 / 8 is less than one tooth, yet one is drawn: seven points.
    EXPECT_EQ(receipt::tornEdges(5, 100).size(), 1 + 2 + 1 + 2 + 1); // at least one tooth
    // A size without end or without height gives no outline, so no tooth count is taken from
    // infinity.
    EXPECT_TRUE(receipt::tornEdges(qInf(), 100).isEmpty());
    EXPECT_TRUE(receipt::tornEdges(320, 0).isEmpty());
}
