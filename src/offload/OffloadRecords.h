#pragma once

#include "model/MoveRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

// The values the offload engine shares with the offload page and its model.

// How far one project's offload has come.
struct OffloadProgress
{
    Q_GADGET
    QML_VALUE_TYPE(offloadProgress)
    Q_PROPERTY(int phase READ phaseValue CONSTANT)
    Q_PROPERTY(qint64 copiedBytes MEMBER copiedBytes CONSTANT)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes CONSTANT)
    Q_PROPERTY(QString currentFile READ currentFileText CONSTANT)

public:
    // Ordered: a later phase has a greater value.
    enum class Phase { preparing = 0, copying = 1, cleaningUp = 2, done = 3 };

    Phase phase = Phase::preparing;
    qint64 copiedBytes = 0; // of the files dealt with, not counting the one being worked on
    qint64 totalBytes = 0; // 0 while preparing
    std::optional<QString> currentFile; // the name of the file being copied or freed

    friend bool operator==(const OffloadProgress&, const OffloadProgress&) = default;

    int phaseValue() const { return int(phase); }
    QString currentFileText() const { return currentFile.value_or(QString()); }

    // Only 0 to 3 make a phase.
    static std::optional<Phase> phaseFromValue(int value);
};

// What becomes of an original once its copy is verified.
enum class OriginalsPolicy {
    remove, // deleted outright: the space is free at once
    trash, // moved to the Trash
};

inline constexpr std::array allOriginalsPolicies {OriginalsPolicy::remove, OriginalsPolicy::trash};

// "remove" or "trash"; only those exact names make a policy.
QString originalsPolicyName(OriginalsPolicy policy);
std::optional<OriginalsPolicy> originalsPolicyFromName(const QString& name);

// The outcome of one project's offload.
struct OffloadResult
{
    int fileCount = 0; // every entry of the project that is not a folder
    qint64 bytes = 0; // their sizes (links 0; a file with several names once, except on FAT)
    int conflicts = 0; // copies kept apart beside a different item of the same name
    QString destination; // the project's folder on the drive
    QList<MoveStep> steps; // what was done to the originals, in order, for undo
    qint64 freedBytes = 0; // of the originals removed outright (none when they went to the Trash)

    friend bool operator==(const OffloadResult&, const OffloadResult&) = default;
};

// One thing freeing is about to do: an original to free (an `offloaded` step with its verified
// copy, whatever the policy), or an emptied folder to remove.
struct PlannedStep
{
    MoveStep step;
    // The original's identity, by which a trashed original is found in the Trash.
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const PlannedStep&, const PlannedStep&) = default;
};

// Everything freeing is about to do, handed over before the first original goes.
struct FreeingPlan
{
    QString destination; // the project's folder on the drive
    OriginalsPolicy originals = OriginalsPolicy::remove;
    QList<PlannedStep> steps; // in the order they will be done

    friend bool operator==(const FreeingPlan&, const FreeingPlan&) = default;
};

// Names in a message: "a, b, c, d, e and 3 more".
QString listedNames(const QStringList& names);

// The space a folder's contents take on its disk: allocated blocks of everything below it, each
// item once however many hard links lead to it, links not followed, and nothing on another file
// system mounted inside it. Unreadable items count 0; a folder that can't be read gives 0.
// Blocking: call off the main thread.
qint64 folderAllocatedSize(const QString& folder);
