#pragma once

#include "model/MoveRecord.h"
#include "platform/Failure.h"

#include <QList>
#include <QString>

#include <memory>

// The failures of file operations, each with the sentence the user reads.
class FileOpsError : public Failure
{
public:
    enum class Kind {
        conflict, // the item already there
        missing, // the item that is gone
        verificationFailed, // the source whose copy didn't match
        undoBlocked, // the spot to restore to
        sourceChanged, // a file changed during offload
        invalidDestination, // the destination lies inside the source (path not shown)
        driveDisconnected, // carries the drive's name, not a path; for undo, also the item
        outsideProject, // the subfolder (as written) that leads out of the project
        copyChanged, // a drive's copy that is no longer what was verified when its original went
        replaced, // the item whose name another item has taken since it was listed
        notACopy, // a duplicate kept: its original (the second value) left or changed
        stillBeingWritten, // a file that changed or was open for writing while it moved to another volume
        driveLost, // carries the drive's name, and the item being copied when it went
    };

    FileOpsError(Kind kind, QString value, QString item = {})
        : m_kind(kind)
        , m_value(std::move(value))
        , m_item(std::move(item))
    { }

    static FileOpsError conflict(const QString& existing) { return {Kind::conflict, existing}; }
    static FileOpsError missing(const QString& path) { return {Kind::missing, path}; }
    static FileOpsError verificationFailed(const QString& source)
    {
        return {Kind::verificationFailed, source};
    }
    static FileOpsError undoBlocked(const QString& path) { return {Kind::undoBlocked, path}; }
    // Named as `shownAs` (a path relative to the project, say) when one is given, else by its name.
    static FileOpsError sourceChanged(const QString& path, const QString& shownAs = {})
    {
        return {Kind::sourceChanged, path, shownAs};
    }
    static FileOpsError invalidDestination(const QString& path) { return {Kind::invalidDestination, path}; }
    static FileOpsError driveDisconnected(const QString& driveName)
    {
        return {Kind::driveDisconnected, driveName};
    }
    // Undo can't put `item` back: its drive is not connected.
    static FileOpsError driveDisconnected(const QString& driveName, const QString& item)
    {
        return {Kind::driveDisconnected, driveName, item};
    }
    static FileOpsError outsideProject(const QString& folder) { return {Kind::outsideProject, folder}; }
    static FileOpsError copyChanged(const QString& copy) { return {Kind::copyChanged, copy}; }
    static FileOpsError replaced(const QString& path) { return {Kind::replaced, path}; }
    static FileOpsError notACopy(const QString& copy, const QString& original)
    {
        return {Kind::notACopy, copy, original};
    }
    static FileOpsError stillBeingWritten(const QString& path) { return {Kind::stillBeingWritten, path}; }
    // The drive went away while `item` was being copied to or from it.
    static FileOpsError driveLost(const QString& driveName, const QString& item)
    {
        return {Kind::driveLost, driveName, item};
    }

    Kind kind() const { return m_kind; }
    const QString& value() const { return m_value; }

    QString message() const override;
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<FileOpsError>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

    friend bool operator==(const FileOpsError& a, const FileOpsError& b)
    {
        return a.m_kind == b.m_kind && a.m_value == b.m_value && a.m_item == b.m_item;
    }

private:
    Kind m_kind;
    QString m_value;
    QString m_item;
};

// A multi-step operation that stopped part-way: what stopped it and the steps still in effect,
// in the order they were made, so that a later undo can finish the job.
class FileOperationFailure : public Failure
{
public:
    FileOperationFailure(std::shared_ptr<const Failure> underlying, QList<MoveStep> remainingSteps)
        : m_underlying(std::move(underlying))
        , m_remainingSteps(std::move(remainingSteps))
    { }

    const Failure& underlying() const { return *m_underlying; }
    std::shared_ptr<const Failure> underlyingPointer() const { return m_underlying; }
    const QList<MoveStep>& remainingSteps() const { return m_remainingSteps; }

    QString message() const override { return m_underlying->message(); }
    std::shared_ptr<const Failure> clone() const override
    {
        return std::make_shared<FileOperationFailure>(*this);
    }
    [[noreturn]] void raise() const override { throw *this; }

private:
    std::shared_ptr<const Failure> m_underlying;
    QList<MoveStep> m_remainingSteps;
};
