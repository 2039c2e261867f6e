#pragma once

#include "model/FileOperations.h"
#include "offload/OffloadRecords.h"
#include "platform/Failure.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// Moves one finished project onto a drive. The only code that removes originals on purpose, so
// nothing is removed until every file has a copy on the drive that was read back from the device
// and matched, the project is unchanged since, and the drive is still the one chosen, mounted
// where it was. What stood on the drive before is never removed or overwritten, but for older
// copies an offload made there itself (see below).
//
// The run, in order: checks that refuse before anything is written (the drive is mounted, the
// project is not on it already, the destination and the project don't overlap, the drive can hold
// every name, size and link, and has room); the project's folders recreated under the destination;
// every file copied (up to four at a time) and verified, or found there already with the same
// contents, symbolic links as links; each further name of a hard-linked file linked to its first
// name's copy (a copy of its own on a drive that can't link); the project listed again; every
// original and copy checked unchanged, and none held open for writing by another program; what
// freeing will do handed to `intend`; then each original removed or trashed, and the emptied
// folders, their steps handed to `record` in batches.
// Small files are copied in batches: written, the drive synced once for the batch, then each read
// back from the device and compared before it takes its name.
// A different item already at a file's place stays, and the file's copy goes into "_conflicts",
// unless it is an older copy that an offload made and marked there, unchanged since: that one is
// replaced by the new copy once the new copy is verified, in one swap.
// A stop is honoured until freeing begins, inside a file's copy too; from then on the project is
// finished (or fails) whatever is asked.

// The folder a project goes to: the drive found by its identifier wherever it is mounted now, and
// a folder relative to the drive's root.
struct OffloadDestination
{
    QString volumeID; // the volume's UUID, else its mount point
    QString volumeName;
    QString folder; // relative to the volume's root, no leading "/"; empty for the root itself

    friend bool operator==(const OffloadDestination&, const OffloadDestination&) = default;
};

struct OffloadRequest
{
    QString projectFolder;
    QString projectName; // as messages name the project
    OffloadDestination destination;
    bool keepSkeleton = false; // keep the emptied folders on this computer
    OriginalsPolicy originals = OriginalsPolicy::remove;
    // Called on the engine's threads, one call at a time, phases and bytes only ever moving on.
    std::function<void(const OffloadProgress&)> report = {};
    // Set to stop the run; read until freeing begins.
    std::shared_ptr<const std::atomic_bool> stop = {};
    // Told of the steps that freed originals or removed folders, a batch at a time in order: the
    // first step alone, then more at once. What it throws ends the run (the steps come back with
    // the failure); a run killed before a batch is told leaves that to `intend`'s note.
    std::function<void(const QList<MoveStep>& steps)> record = {};
    // Told everything freeing will do, once every copy is verified and before the first original
    // goes, so that a run killed part-way can be completed later. What it throws ends the run with
    // nothing freed.
    std::function<void(const FreeingPlan& plan)> intend = {};
};

// The offload can't start, or the drive went away: the sentence says why. Nothing was removed.
class OffloadRefused : public Failure
{
public:
    explicit OffloadRefused(QString message)
        : m_message(std::move(message))
    { }
    QString message() const override { return m_message; }
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<OffloadRefused>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QString m_message;
};

// The run was stopped before any original was touched.
class OffloadStopped : public Failure
{
public:
    QString message() const override;
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<OffloadStopped>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};

// Originals that other programs hold open for writing: what they write later would be lost with the
// original. Named relative to the project.
class OpenForWriting : public Failure
{
public:
    explicit OpenForWriting(QStringList names)
        : m_names(std::move(names))
    { }
    const QStringList& names() const { return m_names; }
    QString message() const override;
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<OpenForWriting>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QStringList m_names;
};

// Runs on the thread pool. Throws OffloadRefused, OffloadStopped, OpenForWriting, FileOpsError
// (invalidDestination, verificationFailed, sourceChanged) or SystemError while nothing was freed;
// once freeing has begun, FileOperationFailure with the steps done so far.
QCoro::Task<OffloadResult> offloadProject(OffloadRequest request);
// The same, blocking.
OffloadResult offloadProjectNow(const OffloadRequest& request);

// True when the first relative path has more components than the second.
bool isDeeperPath(const QString& a, const QString& b);

// The kinds of file system that can't hold files of 4 GiB, some names, or links.
bool isFatFileSystem(const QString& fileSystem);
// Why an item can't be stored on such a drive, or nothing when it can.
std::optional<QString> fatProblem(const QString& name, const struct stat& attributes, const QString& fileSystem);

// Moments and facts tests can't reach from outside. Set them only while no offload runs.
struct OffloadEngineHooks
{
    // Stands in for the type of the drive's file system (the kernel may lack the real one).
    std::function<QString(const QString& fileSystem)> fileSystem = {};
    // Called when the copy stage is over, before the project is listed again.
    std::function<void()> afterCopying = {};
    // Called before each original is checked and freed.
    std::function<void(const QString& original)> beforeFreeing = {};
    // Called once each original or emptied folder is gone, before its step is recorded.
    std::function<void(const QString& freed)> afterFreeing = {};
    // How long, while originals are freed, what other programs hold open for writing is trusted
    // before it is looked at again (half a second when none).
    std::optional<std::chrono::milliseconds> writersTrusted = {};
};
void setOffloadEngineHooks(OffloadEngineHooks hooks);
