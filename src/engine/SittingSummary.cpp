/*
 * Adds up the entries in one pass, then turns the sums per project into sorted rows. An entry
 * without a project counts as trashed and gives no row, yet its bytes and date still enter the
 * totals. The project list keeps the order of first appearance, which the hashes would lose and
 * the later sort needs for ties.
 */
#include "engine/SittingSummary.h"

#include <QHash>

#include <algorithm>

SittingSummary::SittingSummary(const QList<Entry>& entries)
{
    QList<QUuid> projects; // in order of first appearance
    QHash<QUuid, qint64> projectFiles;
    QHash<QUuid, QMap<QString, qint64>> projectRoles;
    std::optional<QDateTime> earliest;
    std::optional<QDateTime> latest;
    for (const Entry& entry : entries) {
        bytes += entry.bytes;
        earliest = earliest ? std::min(*earliest, entry.date) : entry.date;
        latest = latest ? std::max(*latest, entry.date) : entry.date;
        if (!entry.projectID) {
            trashed += entry.files;
            continue;
        }
        filed += entry.files;
        const QUuid& project = *entry.projectID;
        // Tested before the sum below, whose operator[] creates the key.
        if (!projectFiles.contains(project))
            projects.append(project);
        projectFiles[project] += entry.files;
        QMap<QString, qint64>& roles = projectRoles[project];
        for (auto it = entry.roleCounts.constBegin(); it != entry.roleCounts.constEnd(); ++it)
            roles[it.key()] += it.value();
    }
    // Neither is set when there are no entries; one entry gives 0, and dates 1500 ms apart give
    // 1.5.
    if (earliest && latest)
        duration = double(earliest->msecsTo(*latest)) / 1000.0;

    // A stable sort keeps first appearance among equal counts.
    std::stable_sort(projects.begin(), projects.end(),
        [&](const QUuid& a, const QUuid& b) { return projectFiles.value(a) > projectFiles.value(b); });
    for (const QUuid& project : std::as_const(projects)) {
        Row row {project, projectFiles.value(project), {}};
        const QMap<QString, qint64> roles = projectRoles.value(project);
        for (auto it = roles.constBegin(); it != roles.constEnd(); ++it)
            row.roles.append({it.key(), it.value()});
        // QString compares UTF-16 units, which orders characters beyond the BMP wrongly.
        std::sort(row.roles.begin(), row.roles.end(), [](const RoleCount& a, const RoleCount& b) {
            if (a.files != b.files)
                return a.files > b.files;
            // U+1F600 begins with the unit 0xD83D and would sort before U+FF5E, though its code
            // point is higher.
            return a.name.toUcs4() < b.name.toUcs4();
        });
        rows.append(row);
    }
}
