// Folders dropped on the sidebar or the slot bar become projects where they lie; the last drop
// can be taken back.
#include "app/AppModel.h"

#include "model/FileOperations.h"
#include "model/StoredForm.h"
#include "model/SubfolderKeys.h"
#include "motion/Feedback.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QDir>

#include <unistd.h>

struct AppModel::FolderDropResult
{
    enum class Kind { made, needsEditor, refused };

    Kind kind = Kind::refused;
    Project project;
    QStringList createdFolders;
    bool adopted = false;
    QString message;
};

namespace {

// Folder a holds folder b when b lies somewhere below a.
bool holds(const QString& a, const QString& b)
{
    return b != a && isPathWithin(b, a);
}

} // namespace

AppModel::FolderDropResult AppModel::projectFromFolder(const QString& dropped)
{
    const auto refused = [](const QString& message) {
        FolderDropResult result;
        result.message = message;
        return result;
    };

    // An empty path stands for a dropped web link.
    const QString folder = cleanPath(dropped);
    const QString name = displayText(folder == QLatin1StringView("/") ? folder : lastPathComponent(folder));
    if (dropped.isEmpty() || !isFolder(folder))
        return refused(QStringLiteral("Only folders can become projects"));

    const QString path = resolvedFolder(folder);
    for (const Project& project : std::as_const(m_state.projects)) {
        const QString other = resolvedFolder(project.rootPath);
        if (path == other)
            return refused(project.name + QStringLiteral(" is already a project"));
        if (holds(other, path))
            return refused(name + QStringLiteral(" is inside ") + project.name);
        if (holds(path, other))
            return refused(name + QStringLiteral(" holds other projects"));
    }
    const QString sortedFrom = name + QStringLiteral(" is a folder you sort from");
    if (path == QLatin1StringView("/") || path == resolvedFolder(QDir::homePath()))
        return refused(sortedFrom);
    for (const Source& source : std::as_const(m_state.sources)) {
        const QString sourcePath = resolvedFolder(source.path);
        if (sourcePath == path || holds(path, sourcePath))
            return refused(sortedFrom);
    }

    const std::optional<QList<Role>> roles = subfolderKeys::rolesFromSubfolders(folder);
    Project project {QUuid::createUuid(), name, folder, nextColorIndex(), roles.value_or(QList<Role>()),
        slotProjects().size() < 9, std::nullopt, std::nullopt};
    if (roles && roles->size() > 12) {
        FolderDropResult result;
        result.kind = FolderDropResult::Kind::needsEditor;
        result.project = project;
        return result;
    }

    QStringList created;
    for (const Role& role : std::as_const(project.roles)) {
        const QString roleFolder = project.urlForRole(role);
        if (!itemExists(roleFolder))
            created.append(roleFolder);
    }
    if (!saveProject(project)) {
        const QString message
            = m_accessProblem.value_or(QStringLiteral("Couldn’t make %1 a project").arg(name));
        setAccessProblem(std::nullopt);
        return refused(message);
    }
    FolderDropResult result;
    result.kind = FolderDropResult::Kind::made;
    result.project = project;
    result.createdFolders = created;
    result.adopted = roles.has_value();
    return result;
}

QList<Project> AppModel::makeProjects(const QStringList& folders, int insertAt, bool atEnd)
{
    QList<Project> made;
    QStringList created;
    bool adopted = false;
    QList<Project> needEditor;
    QStringList refusals;
    for (const QString& folder : folders) {
        FolderDropResult result = projectFromFolder(folder);
        switch (result.kind) {
        case FolderDropResult::Kind::made:
            made.append(result.project);
            created.append(result.createdFolders);
            adopted = result.adopted;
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
        const int start = int(m_state.projects.size() - made.size());
        if (insertAt < start) {
            QList<int> block;
            for (int offset = start; offset < m_state.projects.size(); ++offset)
                block.append(offset);
            moveProjects(block, std::min(insertAt, start));
        }
    }

    if (!needEditor.isEmpty() && !m_projectDraft)
        setProjectDraft(ProjectDraft {needEditor.first(), true});

    if (!made.isEmpty()) {
        QList<QUuid> ids;
        for (const Project& project : std::as_const(made))
            ids.append(project.id);
        const ProjectCreation creation {QUuid::createUuid(), ids, created};
        setLastCreation(creation);
        const int skipped = int(refusals.size() + needEditor.size());
        const bool notPinned = std::any_of(
            made.cbegin(), made.cend(), [](const Project& project) { return !project.isPinned; });
        setProjectNotice(ProjectNotice {QUuid::createUuid(),
            projectNoticeText(made, adopted, skipped, notPinned), QStringLiteral("folder.badge.plus"), false,
            made.size() == 1 ? std::optional(made.first().id) : std::nullopt, creation.id});
        playLandFeedback(std::nullopt, 0);
        return made;
    }

    setLastCreation(std::nullopt);
    if (!refusals.isEmpty()) {
        setProjectNotice(ProjectNotice {QUuid::createUuid(), refusals.first(),
            QStringLiteral("exclamationmark.triangle"), true, std::nullopt, std::nullopt});
        playProblemFeedback();
    }
    return {};
}

QString AppModel::projectNoticeText(const QList<Project>& made, bool adopted, int skipped, bool notPinned)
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

void AppModel::undoLastCreation()
{
    if (!m_lastCreation)
        return;
    const ProjectCreation creation = *m_lastCreation;
    setLastCreation(std::nullopt);

    // Only folders that are still empty go; one that gained content stays.
    for (auto folder = creation.createdFolders.crbegin(); folder != creation.createdFolders.crend(); ++folder)
        ::rmdir(nativePath(*folder).constData());

    QList<Project> found;
    for (const QUuid& id : creation.projectIDs) {
        for (const Project& project : std::as_const(m_state.projects)) {
            if (project.id == id) {
                found.append(project);
                break;
            }
        }
    }
    // One change, so the state file is written once however many folders the drop made.
    if (!found.isEmpty()) {
        changeState([&](AppState& state) {
            state.projects.removeIf([&](const Project& p) { return creation.projectIDs.contains(p.id); });
        });
    }

    const QString text = found.size() == 1 ? found.first().name + QStringLiteral(" is no longer a project")
                                           : QStringLiteral("Those folders are no longer projects");
    setProjectNotice(ProjectNotice {QUuid::createUuid(), text, QStringLiteral("arrow.uturn.backward"), false,
        std::nullopt, std::nullopt});
    playUndoFeedback(std::nullopt);
}

void AppModel::forgetLastCreation()
{
    if (!m_lastCreation)
        return;
    const QUuid id = m_lastCreation->id;
    setLastCreation(std::nullopt);
    if (m_projectNotice && m_projectNotice->creationID == id)
        setProjectNotice(std::nullopt);
}
