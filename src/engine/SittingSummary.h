#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The totals of one sitting, printed as the receipt when a source is cleared.
struct SittingSummary
{
    // One filing or trashing action of the sitting.
    struct Entry
    {
        std::optional<QUuid> projectID; // none: the files went to the Trash
        QMap<QString, qint64> roleCounts; // files per subfolder label
        qint64 files = 0;
        qint64 bytes = 0;
        QDateTime date;
    };

    struct RoleCount
    {
        QString name;
        qint64 files = 0;

        friend bool operator==(const RoleCount&, const RoleCount&) = default;
    };

    // One project's line.
    struct Row
    {
        QUuid projectID;
        qint64 files = 0;
        QList<RoleCount> roles;

        friend bool operator==(const Row&, const Row&) = default;
    };

    SittingSummary() = default;
    // The totals of the entries, one row per project (most files first, ties in order of first
    // appearance) with its subfolders (most files first, ties by name in code point order).
    explicit SittingSummary(const QList<Entry>& entries);

    qint64 filed = 0;
    qint64 trashed = 0;
    qint64 bytes = 0;
    double duration = 0; // seconds from the earliest to the latest action
    QList<Row> rows;

    friend bool operator==(const SittingSummary&, const SittingSummary&) = default;
};

// The receipt a cleared sitting leaves: its totals, when the sitting ended, which clearing of the
// source it was, and whether a view has printed it already (a later view shows it printed).
struct Receipt : SittingSummary
{
    Q_GADGET
    QML_VALUE_TYPE(receipt)
    Q_PROPERTY(int sitting MEMBER sitting CONSTANT)
    Q_PROPERTY(qint64 filed MEMBER filed CONSTANT)
    Q_PROPERTY(qint64 trashed MEMBER trashed CONSTANT)
    Q_PROPERTY(qint64 bytes MEMBER bytes CONSTANT)
    Q_PROPERTY(QDateTime endedAt MEMBER endedAt CONSTANT)
    Q_PROPERTY(bool printed MEMBER printed CONSTANT)

public:
    Receipt() = default;
    Receipt(const SittingSummary& summary, const QDateTime& endedAt, int sitting)
        : SittingSummary(summary)
        , endedAt(endedAt)
        , sitting(sitting)
    {
    }

    QDateTime endedAt;
    int sitting = 0; // the source's count of cleared sittings when this one ended
    bool printed = false;

    friend bool operator==(const Receipt&, const Receipt&) = default;
};
