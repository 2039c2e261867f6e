#include "engine/SittingSummary.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Entry = SittingSummary::Entry;
using RoleCount = SittingSummary::RoleCount;
using Row = SittingSummary::Row;

const QUuid P = QUuid::createUuid();
const QUuid Q = QUuid::createUuid();

QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

Entry filed(
    const QUuid& project, qint64 files, QMap<QString, qint64> roles = {}, int seconds = 0, qint64 bytes = 0)
{
    return {project, std::move(roles), files, bytes, at(seconds)};
}

Entry trashed(qint64 files, int seconds = 0, qint64 bytes = 0)
{
    return {std::nullopt, {}, files, bytes, at(seconds)};
}

} // namespace

TEST(SittingSummary, TotalsRowsAndSubfolders)
{
    const struct
    {
        const char* label;
        QList<Entry> entries;
        qint64 filed;
        qint64 trashed;
        qint64 bytes;
        double duration;
        QList<Row> rows;
    } cases[] = {
        {"nothing", {}, 0, 0, 0, 0, {}},
        {"only trashed", {trashed(2, 10, 5), trashed(1, 4, 7)}, 0, 3, 12, 6, {}},
        {"one project's subfolders, most files first", {filed(P, 3, {{"Images", 2}, {"Docs", 1}})}, 3, 0, 0,
            0, {{P, 3, {{"Images", 2}, {"Docs", 1}}}}},
        {"a tie goes to the project met first", {filed(P, 2), filed(Q, 5), filed(P, 3)}, 10, 0, 0, 0,
            {{P, 5, {}}, {Q, 5, {}}}},
        {"more files first", {filed(P, 1), filed(Q, 4)}, 5, 0, 0, 0, {{Q, 4, {}}, {P, 1, {}}}},
        {"one subfolder summed over entries", {filed(P, 2, {{"Images", 2}}), filed(P, 3, {{"Images", 3}})}, 5,
            0, 0, 0, {{P, 5, {{"Images", 5}}}}},
        {"equal subfolders by name", {filed(P, 11, {{"b", 2}, {"a", 2}, {"c", 7}})}, 11, 0, 0, 0,
            {{P, 11, {{"c", 7}, {"a", 2}, {"b", 2}}}}},
        {"upper case sorts first", {filed(P, 2, {{"docs", 1}, {"Docs", 1}})}, 2, 0, 0, 0,
            {{P, 2, {{"Docs", 1}, {"docs", 1}}}}},
        {"by code point beyond the first plane", {filed(P, 2, {{"\U0001F4C1", 1}, {"\uFF21", 1}})}, 2, 0, 0,
            0, {{P, 2, {{"\uFF21", 1}, {"\U0001F4C1", 1}}}}},
        {"a project row with no files", {filed(P, 0)}, 0, 0, 0, 0, {{P, 0, {}}}},
        {"dates out of order", {filed(P, 1, {}, 30, 10), filed(P, 1, {}, 5, 10)}, 2, 0, 20, 25, {{P, 2, {}}}},
        {"an earlier trash lengthens the sitting", {filed(P, 1, {}, 20, 4), trashed(1, 0, 6)}, 1, 1, 10, 20,
            {{P, 1, {}}}},
    };
    for (const auto& c : cases) {
        const SittingSummary summary(c.entries);
        EXPECT_EQ(summary.filed, c.filed) << c.label;
        EXPECT_EQ(summary.trashed, c.trashed) << c.label;
        EXPECT_EQ(summary.bytes, c.bytes) << c.label;
        EXPECT_DOUBLE_EQ(summary.duration, c.duration) << c.label;
        EXPECT_EQ(summary.rows, c.rows) << c.label;
    }
}

TEST(SittingSummary, EqualOnlyWhenEveryFieldIs)
{
    const QList<Entry> entries {filed(P, 3, {{"Images", 2}, {"Docs", 1}}, 0, 9), trashed(1, 4)};
    EXPECT_EQ(SittingSummary(entries), SittingSummary(entries));
    SittingSummary changed(entries);
    changed.rows[0].roles[1].files = 2;
    EXPECT_NE(changed, SittingSummary(entries));
    EXPECT_EQ(SittingSummary(), SittingSummary(QList<Entry> {}));
}
