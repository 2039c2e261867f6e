// Folders dropped on the sidebar or the slot bar become projects where they lie; the last drop
// can be taken back.
#include "app/AppModel.h"
#include "app/Drives.h"
#include "app/Projects.h"

#include "model/FileOperations.h"
#include "model/FolderRules.h"
#include "model/StoredForm.h"
#include "model/SubfolderKeys.h"
#include "motion/Feedback.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QPointer>

#include <unistd.h>

// The outcome for one dropped folder, handed from projectFromFolder to makeProjects. A made
// project is already saved, one that needs the editor is not, and a refusal carries only its
// message.
struct Projects::FolderDropResult
{
    enum class Kind { made, needsEditor, refused };

    Kind kind = Kind::refused;
    Project project;
    QStringList createdFolders;
    bool adopted = false;
    QString message;
};

// What a dropped folder is on disk, read off the main thread.
struct Projects::DroppedFolder
{
    QString folder; // as dropped, cleaned
    bool isFolder = false;
    QString path; // every symbolic link on its way resolved
    std::optional<QList<Role>> roles; // from its subfolders
    QStringList missingRoleFolders; // of those roles, the folders saving would create
};

namespace {

// Folder a holds folder b when b lies somewhere below a.
bool holds(const QString& a, const QString& b)
{
    // A folder does not hold itself: /a holds /a/b, but not /a.
    return b != a && isPathWithin(b, a);
}

} // namespace

// Checks one folder against the projects and sources as they are now, then saves it as a project.
// What the disk said comes in through the arguments, which are taken by value so that they stay
// valid across the wait for the save.
QCoro::Task<Projects::FolderDropResult> Projects::projectFromFolder(
    DroppedFolder dropped, QHash<QString, QString> resolved)
{
    const auto refused = [](const QString& message) {
        FolderDropResult result;
        result.message = message;
        return result;
    };

    // An empty folder stands for a dropped web link.
    const QString& folder = dropped.folder;
    const QString name = displayText(folder == QLatin1StringView("/") ? folder : lastPathComponent(folder));
    if (folder.isEmpty() || !dropped.isFolder)
        co_return refused(QStringLiteral("Only folders can become projects"));

    const QString& path = dropped.path;
    // A folder missing from the table, such as that of a project added while the disk was read, is
    // compared by its stored path.
    const auto resolvedOf = [&](const QString& folder) { return resolved.value(folder, folder); };
    // Compares resolved paths, so a symbolic link can't hide an overlap. With a project at
    // /data/Work, dropping /data/Work is a repeat, /data/Work/X lies inside it and /data holds it.
    // Offloaded projects count here too, unlike in offloadRefusalOn.
    for (const Project& project : std::as_const(m_app.m_state.projects)) {
        const QString other = resolvedOf(project.rootPath);
        if (path == other)
            co_return refused(project.name + QStringLiteral(" is already a project"));
        if (holds(other, path))
            co_return refused(name + QStringLiteral(" is inside ") + project.name);
        if (holds(path, other))
            co_return refused(name + QStringLiteral(" holds other projects"));
    }
    // Must keep the order of the sources: a breach names a source by its index in this list, and
    // that index is used on the sources below.
    QStringList sorted;
    for (const Source& source : std::as_const(m_app.m_state.sources))
        sorted.append(source.path);
    // The dropped folder was resolved separately from the table, so its own path is given for it.
    const auto resolve = [&](const QString& clean) { return clean == folder ? path : resolvedOf(clean); };
    if (const auto breach = projectFolderBreach(folder, sorted, FolderPlaces::current(), resolve)) {
        using Kind = FolderBreach::Kind;
        switch (breach->kind) {
        case Kind::notAbsolute:
        case Kind::notClean:
            co_return refused(QStringLiteral("Only folders can become projects"));
        case Kind::insideSorted:
            co_return refused(
                name + QStringLiteral(" is inside ") + m_app.m_state.sources[breach->sorted].name);
        case Kind::ownFiles:
            co_return refused(name + QStringLiteral(" holds Varnholt’s own files"));
        case Kind::root:
        case Kind::userHome:
        case Kind::sorted:
        case Kind::holdsSorted:
            co_return refused(name + QStringLiteral(" is a folder you sort from"));
        }
    }

    const std::optional<QList<Role>>& roles = dropped.roles;
    // Pinned only while a slot is free: with eight slot projects the new one becomes the ninth,
    // with nine it starts unpinned.
    Project project {QUuid::createUuid(), name, folder, nextColorIndex(), roles.value_or(QList<Role>()),
        slotProjects().size() < 9, std::nullopt, std::nullopt};
    // Twelve roles are still saved directly; with thirteen nothing is saved, and the project goes
    // back for the user to finish in the editor.
    if (roles && roles->size() > 12) {
        FolderDropResult result;
        result.kind = FolderDropResult::Kind::needsEditor;
        result.project = project;
        co_return result;
    }

    // This object may be gone once the save returns, so members are reached through the pointer,
    // and the success path below uses only locals.
    const QPointer self(this);
    if (!co_await saveProject(project)) {
        QString message = QStringLiteral("Couldn’t make %1 a project").arg(name);
        if (self) {
            // An access problem, when one is set, replaces the general message and is cleared, so
            // that it is reported through the refusal.
            message = self->m_app.m_accessProblem.value_or(message);
            self->m_app.setAccessProblem(std::nullopt);
        }
        co_return refused(message);
    }
    FolderDropResult result;
    result.kind = FolderDropResult::Kind::made;
    result.project = project;
    // Noted before the save, when these folders did not exist yet; the undo tries to remove
    // exactly these.
    result.createdFolders = dropped.missingRoleFolders;
    result.adopted = roles.has_value();
    co_return result;
}

// Applies the folder rule first, then looks for other projects below the folder, and returns the
// first reason found. It works only on its arguments and resolves paths itself, so it can run on
// any thread but blocks on the disk.
std::optional<QString> Drives::offloadRefusalOn(const Project& project, const QList<Source>& sources,
    const QList<Project>& projects, const QString& home, const QString& ownFolder)
{
    // In the order of the sources, since the index in a breach is used on both lists.
    QStringList sorted;
    for (const Source& source : sources)
        sorted.append(source.path);
    const FolderPlaces places {cleanPath(home), cleanPath(QDir(ownFolder).absolutePath())};
    if (const auto breach = projectFolderBreach(project.rootPath, sorted, places, &resolvedFolder)) {
        using Kind = FolderBreach::Kind;
        switch (breach->kind) {
        case Kind::insideSorted:
            return project.name + QStringLiteral(" is inside ") + sources[breach->sorted].name;
        case Kind::ownFiles:
            return project.name + QStringLiteral(" holds Varnholt’s own files");
        case Kind::notAbsolute:
        case Kind::notClean:
        case Kind::root:
        case Kind::userHome:
        case Kind::sorted:
        case Kind::holdsSorted:
            return project.name + QStringLiteral(" is a folder you sort from");
        }
    }
    const QString path = resolvedFolder(project.rootPath);
    for (const Project& other : projects) {
        // The project itself is skipped by its id, and projects already offloaded don't stand in
        // the way. One at the very same path is no obstacle either, as holds is false for equal
        // paths.
        if (other.id != project.id && !other.offloaded && holds(path, resolvedFolder(other.rootPath)))
            return project.name + QStringLiteral(" holds other projects");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> Drives::offloadRefusal(Project project) const
{
    // The folders are resolved off the main thread; the lists are taken as they are now.
    const auto check = [project, sources = m_app.m_state.sources, projects = m_app.m_state.projects,
                           home = QDir::homePath(), own = homeFolder()] {
        return offloadRefusalOn(project, sources, projects, home, own);
    };
    // The check has its own copies and calls a static method, so nothing after the wait touches
    // this object.
    co_return co_await inBackground(check);
}

// Reads the disk in the background, makes the projects one after another, moves them to where they
// were dropped, and then saves and shows a notice. Returns the projects made, or an empty list
// when there were none or this object went away during a wait. insertAt is an index in the project
// list and is ignored with atEnd.
QCoro::Task<QList<Project>> Projects::makeProjects(QStringList folders, int insertAt, bool atEnd)
{
    const QPointer self(this);
    // Everything the checks read from the disk, in one pass off the main thread: the dropped
    // folders, and the folders of the projects and sources they are compared with.
    const FolderPlaces places = FolderPlaces::current();
    // The two home folders are resolved as well, because the folder rule compares the dropped
    // folder with them.
    QStringList compared {places.userHome, places.ownHome};
    for (const Project& project : std::as_const(m_app.m_state.projects))
        compared.append(project.rootPath);
    for (const Source& source : std::as_const(m_app.m_state.sources))
        compared.append(source.path);
    // Folders a just undone drop made are removed first.
    co_await m_folderRemoval;
    if (!self)
        co_return {};
    const auto look = [folders, compared] {
        std::pair<QList<DroppedFolder>, QHash<QString, QString>> found;
        for (const QString& dropped : folders) {
            DroppedFolder folder;
            // An empty entry is kept empty, since projectFromFolder tells a dropped web link by
            // it.
            folder.folder = dropped.isEmpty() ? QString() : cleanPath(dropped);
            folder.isFolder = !folder.folder.isEmpty() && isFolder(folder.folder);
            if (folder.isFolder) {
                folder.path = resolvedFolder(folder.folder);
                folder.roles = subfolderKeys::rolesFromSubfolders(folder.folder);
                // A throwaway project with just the folder and its roles, so that urlForRole gives
                // the paths the real one will have. Missing folders have to be noted now, because
                // after the save they could not be told from those already there.
                const Project shape {{}, {}, folder.folder, 0, folder.roles.value_or(QList<Role>()), false,
                    std::nullopt, std::nullopt};
                for (const Role& role : std::as_const(shape.roles)) {
                    if (!itemExists(shape.urlForRole(role)))
                        folder.missingRoleFolders.append(shape.urlForRole(role));
                }
            }
            found.first.append(folder);
        }
        // By the stored text and by its clean form, which the folder rule compares.
        for (const QString& folder : compared) {
            const QString resolved = resolvedFolder(folder);
            found.second.insert(folder, resolved);
            found.second.insert(cleanPath(folder), resolved);
        }
        return found;
    };
    auto looked = co_await inBackground(look);
    const QList<DroppedFolder> dropped = std::move(looked.first);
    QHash<QString, QString> resolved = std::move(looked.second);
    if (!self)
        co_return {};

    // The steps of the drop change the state several times; it is saved once, at the end.
    ++m_app.m_savesHeld;
    QList<Project> made;
    QStringList created;
    bool adopted = false;
    QList<Project> needEditor;
    QStringList refusals;
    for (const DroppedFolder& folder : std::as_const(dropped)) {
        // One at a time, because each folder is checked against the projects the earlier ones
        // added. Dropping /a and then /a/b makes /a a project and refuses /a/b as inside it.
        FolderDropResult result = co_await projectFromFolder(folder, resolved);
        if (!self)
            co_return {};
        switch (result.kind) {
        case FolderDropResult::Kind::made:
            made.append(result.project);
            created.append(result.createdFolders);
            // Keeps the value of the last project made, which is enough: the notice uses it only
            // when there is exactly one.
            adopted = result.adopted;
            // A later folder of the same drop compares with this project as it is on disk.
            resolved.insert(result.project.rootPath, folder.path);
            break;
        case FolderDropResult::Kind::needsEditor:
            needEditor.append(result.project);
            break;
        case FolderDropResult::Kind::refused:
            refusals.append(result.message);
            break;
        }
    }

    if (!atEnd && !made.isEmpty()) {
        // Relies on new projects standing at the end of the list. With seven projects of which two
        // are new, start is 5 and the block is 5 and 6; an insertAt of 2 moves them there, while 5
        // or more leaves them in place.
        const int start = int(m_app.m_state.projects.size() - made.size());
        if (insertAt < start) {
            QList<int> block;
            for (int offset = start; offset < m_app.m_state.projects.size(); ++offset)
                block.append(offset);
            moveProjects(block, std::min(insertAt, start));
        }
    }
    // The hold is lifted before the save, or it would still apply to that save.
    --m_app.m_savesHeld;
    if (m_app.m_unsaved)
        m_app.save();

    // A draft already open is not replaced, and only the first of several such folders is offered.
    if (!needEditor.isEmpty() && !m_projectDraft)
        setProjectDraft(ProjectDraft {needEditor.first(), true});

    if (!made.isEmpty()) {
        QList<QUuid> ids;
        for (const Project& project : std::as_const(made))
            ids.append(project.id);
        const ProjectCreation creation {QUuid::createUuid(), ids, created};
        setLastCreation(creation);
        // Folders meant for the editor count as skipped too: two refusals and one of these give "3
        // skipped".
        const int skipped = int(refusals.size() + needEditor.size());
        const bool notPinned = std::any_of(
            made.cbegin(), made.cend(), [](const Project& project) { return !project.isPinned; });
        // A single project's id is passed on for "Edit"; with several there is no one project to
        // open. The creation's id ties the notice to its undo and lets forgetLastCreation
        // recognise it.
        setProjectNotice(ProjectNotice {QUuid::createUuid(),
            projectNoticeText(made, adopted, skipped, notPinned), QStringLiteral("folder.badge.plus"), false,
            made.size() == 1 ? std::optional(made.first().id) : std::nullopt, creation.id});
        playLandFeedback(std::nullopt, 0);
        co_return made;
    }

    // A drop that made nothing still ends the chance to undo the one before. Of several refusals
    // only the first is shown, and a drop that only opened the editor shows no notice.
    setLastCreation(std::nullopt);
    if (!refusals.isEmpty()) {
        setProjectNotice(ProjectNotice {QUuid::createUuid(), refusals.first(),
            QStringLiteral("exclamationmark.triangle"), true, std::nullopt, std::nullopt});
        playProblemFeedback();
    }
    co_return {};
}

// Joins the parts that apply. One adopted project with 3 roles, no free slot and 2 folders skipped
// reads "Name is a project · 3 subfolders · slots are full, so it’s in the sidebar · 2 skipped".
QString Projects::projectNoticeText(const QList<Project>& made, bool adopted, int skipped, bool notPinned)
{
    QStringList parts;
    if (made.size() == 1) {
        parts.append(made.first().name + QStringLiteral(" is a project"));
        if (adopted)
            parts.append(QStringLiteral("%1 subfolders").arg(made.first().roles.size()));
    } else if (made.size() > 1) {
        parts.append(QStringLiteral("Made %1 projects").arg(made.size()));
    }
    if (notPinned)
        parts.append(QStringLiteral("slots are full, so it’s in the sidebar"));
    if (skipped > 0)
        parts.append(QStringLiteral("%1 skipped").arg(skipped));
    return parts.join(QStringLiteral(" · "));
}

void Projects::undoLastCreation()
{
    if (!m_lastCreation)
        return;
    const ProjectCreation creation = *m_lastCreation;
    // Cleared before anything is undone, so a second call finds nothing to do; the copy above
    // keeps the lists.
    setLastCreation(std::nullopt);

    // Only folders that are still empty go; one that gained content stays. Removed off the main
    // thread; the next drop waits for it.
    if (!creation.createdFolders.isEmpty()) {
        m_folderRemoval = QtConcurrent::run([folders = creation.createdFolders] {
            // Goes backwards so that a folder noted after its parent is removed before it: with A
            // and then A/B noted, A could not go while B is in it. rmdir refuses a folder that
            // isn't empty, and such a failure is passed over.
            for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
                ::rmdir(nativePath(*folder).constData());
        });
    }

    // Copied before the removal, because the notice needs a name afterwards. Projects deleted
    // since the drop are not found and don't count.
    QList<Project> found;
    for (const QUuid& id : creation.projectIDs) {
        for (const Project& project : std::as_const(m_app.m_state.projects)) {
            if (project.id == id) {
                found.append(project);
                break;
            }
        }
    }
    // One change, so the state file is written once however many folders the drop made.
    if (!found.isEmpty()) {
        m_app.changeState([&](AppState& state) {
            state.projects.removeIf([&](const Project& p) { return creation.projectIDs.contains(p.id); });
        });
    }

    // Goes by the projects still found: if a drop made two and one was deleted since, the notice
    // names the other.
    const QString text = found.size() == 1 ? found.first().name + QStringLiteral(" is no longer a project")
                                           : QStringLiteral("Those folders are no longer projects");
    setProjectNotice(ProjectNotice {QUuid::createUuid(), text, QStringLiteral("arrow.uturn.backward"), false,
        std::nullopt, std::nullopt});
    playUndoFeedback(std::nullopt);
}

// Gives up the undo but leaves the projects and folders as they are. The notice goes only if it
// belongs to that drop; a different one stays.
void Projects::forgetLastCreation()
{
    if (!m_lastCreation)
        return;
    // Copied first, since the next call empties m_lastCreation.
    const QUuid id = m_lastCreation->id;
    setLastCreation(std::nullopt);
    if (m_projectNotice && m_projectNotice->creationID == id)
        setProjectNotice(std::nullopt);
}
