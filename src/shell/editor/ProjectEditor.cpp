/*
 * Keeps the project being edited as a plain value, reports differences to the sheet signal by
 * signal, and runs the checks that stand between it and storage. A draft from the application
 * model arrives through followDraft(), and the sheet's setters and actions arrive through
 * change(); both end in apply(), which swaps the value in and rebuilds the subfolder rows when
 * they could differ. save() tidies the value, checks it in memory, then checks its folders in the
 * background, and only then hands it to the model. After each wait the coroutines test that the
 * editor still exists before they touch it. The static rules at the end work on their arguments
 * alone, apart from keptFolder(), which also looks at the disk.
 */
#include "shell/editor/ProjectEditor.h"

#include "app/AppModel.h"
#include "cards/CardText.h"
#include "cards/DesignPalette.h"
#include "model/FileItem.h"
#include "model/SubfolderKeys.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "shell/editor/ProjectRoleList.h"
#include "shell/menus/MenuCommands.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Only spaces and tabs: a line break in a name is the user's own doing.
QString trimmedSpacesAndTabs(const QString& text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    // Stops at `end`, so a text of blanks only gives an empty string and never reads past its last
    // character.
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

template<typename T> bool hasDuplicates(const QList<T>& values)
{
    // A set keeps one of each equal value, so a smaller set means a repeat: "a", "b", "a" gives 2
    // against 3.
    return QSet<T>(values.cbegin(), values.cend()).size() != values.size();
}

// Whether the subfolder rows, or the hints under them, can differ between the two.
bool rolesDiffer(const Project& a, const Project& b)
{
    // The id and the root folder count as well as the roles, because keptFolder() finds the stored
    // project by the one and compares the other.
    return a.id != b.id || a.rootPath != b.rootPath || a.roles != b.roles;
}

} // namespace

ProjectEditor::ProjectEditor(QObject* parent)
    : QObject(parent)
    , m_app(AppModel::instance())
    , m_roles(new ProjectRoleList)
{
    // Without a model nothing is connected and m_hasDraft stays false, so save() and remove()
    // return at once.
    if (!m_app)
        return;
    connect(&m_app->projects(), &Projects::projectDraftChanged, this, &ProjectEditor::followDraft);
    // The stored project decides the rows' hints about files left behind.
    connect(m_app, &AppModel::stateChanged, this, [this] {
        // The working copy outlives its draft, so without this test each state change would look
        // at the disk for rows of a closed sheet.
        if (m_hasDraft)
            refreshRoles();
    });
    // A draft set before this editor was made sends no signal any more, so it is picked up here.
    followDraft();
}

ProjectEditor::~ProjectEditor() = default;

void ProjectEditor::followDraft()
{
    const std::optional<ProjectDraft>& draft = m_app->projects().projectDraft();
    // A signal that repeats the loaded draft must not load it again, as that would throw away the
    // edits made since. Clearing the draft also clears m_loadedDraft, so opening the same project
    // later does load it afresh.
    if (draft && draft != m_loadedDraft) {
        if (m_isNew != draft->isNew) {
            m_isNew = draft->isNew;
            emit isNewChanged();
        }
        setProblem({});
        // Compared before apply() replaces m_project. apply() refreshes the rows itself when they
        // differ, so the two cases together refresh them once.
        const bool sameRoles = !rolesDiffer(m_project, draft->project);
        apply(draft->project);
        // Files may have come or gone since the sheet last showed these rows.
        if (sameRoles)
            refreshRoles();
    }
    m_loadedDraft = draft;
    // Announced last, so that whoever reacts to a new draft finds its fields and rows already
    // loaded.
    if (m_hasDraft != draft.has_value()) {
        m_hasDraft = draft.has_value();
        emit hasDraftChanged();
    }
}

// Every edit of the working copy goes through here: a real change clears a standing problem.
void ProjectEditor::change(const std::function<void(Project&)>& edit)
{
    Project edited = m_project;
    edit(edited);
    // An edit that changes nothing, such as a field writing back the name it was just given, sends
    // no signals and leaves a shown problem standing.
    if (edited == m_project)
        return;
    setProblem({});
    apply(edited);
}

void ProjectEditor::apply(const Project& project)
{
    // The whole value is replaced before the first signal, so a slot that reads several properties
    // never sees a mix of old and new.
    const Project old = std::exchange(m_project, project);
    if (old.name != project.name)
        emit nameChanged();
    if (old.colorIndex != project.colorIndex)
        emit colorIndexChanged();
    if (old.rootPath != project.rootPath)
        emit rootPathChanged();
    if (old.isPinned != project.isPinned)
        emit isPinnedChanged();
    if (old.offloaded != project.offloaded)
        emit offloadedChanged();
    // The hints look at the disk: not again for every letter typed into the name.
    if (rolesDiffer(old, project))
        refreshRoles();
}

void ProjectEditor::refreshRoles()
{
    // Looked up once for all rows; it is none when no stored project has this id, and then no row
    // gets a hint about files left behind.
    const std::optional<Project> stored = storedProject();
    QList<ProjectRoleList::Row> rows;
    for (const Role& role : std::as_const(m_project.roles))
        rows.append({role, hint(role.folder, keptFolder(m_project, stored, role))});
    m_roles->sync(rows);
}

void ProjectEditor::setProblem(const QString& problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

std::optional<Project> ProjectEditor::storedProject() const
{
    if (!m_app)
        return std::nullopt;
    for (const Project& project : m_app->state().projects) {
        if (project.id == m_project.id)
            return project;
    }
    return std::nullopt;
}

// Fields

void ProjectEditor::setName(const QString& name)
{
    change([&](Project& project) { project.name = name; });
}

void ProjectEditor::setColorIndex(int index)
{
    change([&](Project& project) { project.colorIndex = index; });
}

void ProjectEditor::setPinned(bool pinned)
{
    change([&](Project& project) { project.isPinned = pinned; });
}

QString ProjectEditor::shownRootPath() const
{
    return shownPath(m_project.rootPath);
}

QUrl ProjectEditor::pickerFolder() const
{
    if (m_project.rootPath.isEmpty())
        return QUrl::fromLocalFile(QDir::homePath());
    // The path comes already encoded, so it is parsed as such; strict mode refuses a malformed URL
    // instead of repairing it.
    return QUrl::fromEncoded(fileUrlFromPath(m_project.rootPath), QUrl::StrictMode);
}

QString ProjectEditor::offloadedTitle() const
{
    return m_project.offloaded ? QStringLiteral("On ") + m_project.offloaded->volumeName : QString();
}

QString ProjectEditor::offloadedDate() const
{
    return m_project.offloaded ? cardText::abbreviatedDate(m_project.offloaded->date) : QString();
}

QStringList ProjectEditor::templateNames()
{
    QStringList names;
    for (const ProjectTemplate& projectTemplate : ProjectTemplate::all())
        names.append(projectTemplate.name);
    return names;
}

QList<QColor> ProjectEditor::palette()
{
    return design::projectPalette();
}

QList<KindChoice> ProjectEditor::kinds()
{
    QList<KindChoice> kinds;
    // toggleRoleKind() casts the number back and checks it against the size of this list, so the
    // kinds must be numbered from 0 without gaps.
    for (FileKind kind : fileKind::all())
        kinds.append({static_cast<int>(kind), fileKind::displayName(kind), fileKind::symbol(kind),
            design::kindTint(kind)});
    return kinds;
}

// Actions

void ProjectEditor::chooseFolder(const QUrl& folder)
{
    const QString path = chosenFolderPath(folder);
    if (path.isEmpty())
        return;
    change([&](Project& project) {
        project.rootPath = path;
        // Only an empty name is filled in, so a name already typed survives a change of folder.
        // Choosing /home/me/Atlas for an unnamed project names it "Atlas".
        if (project.name.isEmpty())
            project.name = displayText(lastPathComponent(path));
    });
}

void ProjectEditor::addSubfolder()
{
    change([](Project& project) { project.roles.append(subfolderKeys::newRole(project.roles)); });
}

QCoro::Task<> ProjectEditor::useExistingSubfolders()
{
    if (m_project.rootPath.isEmpty())
        co_return;
    const QPointer self(this);
    const QString folder = m_project.rootPath;
    // Captures the path by value, since the lambda runs off the main thread while m_project may
    // change.
    const auto list = [folder] { return subfolderKeys::rolesFromSubfolders(folder); };
    const std::optional<QList<Role>> roles = co_await inBackground(list);
    // The answer is for the folder it was asked about.
    if (!self || m_project.rootPath != folder)
        co_return;
    if (!roles) {
        setProblem(QStringLiteral("That folder has no subfolders yet."));
        co_return;
    }
    // Replaces the rows rather than adding to them; when no subfolders were found, the rows above
    // stay as they were.
    change([&](Project& project) { project.roles = *roles; });
}

void ProjectEditor::clearSubfolders()
{
    change([](Project& project) { project.roles.clear(); });
}

void ProjectEditor::applyTemplate(int index)
{
    const QList<ProjectTemplate>& templates = ProjectTemplate::all();
    if (index < 0 || index >= templates.size())
        return;
    change([&](Project& project) { project.roles = Role::freshCopies(templates[index].roles); });
}

void ProjectEditor::editRole(int row, const std::function<void(Role&)>& edit)
{
    if (row < 0 || row >= m_project.roles.size())
        return;
    // The range was checked against m_project, and change() edits a copy of that same value, so
    // the row is valid there too.
    change([&](Project& project) { edit(project.roles[row]); });
}

void ProjectEditor::setRoleKey(int row, const QString& typed)
{
    editRole(row, [&](Role& role) { role.key = subfolderKeys::cleanKey(typed); });
}

void ProjectEditor::setRoleFolder(int row, const QString& folder)
{
    // Kept exactly as typed, so a space is not swallowed in mid-word. tidied() trims it at Save,
    // and until then hint() and keptFolder() normalise it for themselves.
    editRole(row, [&](Role& role) { role.folder = folder; });
}

void ProjectEditor::toggleRoleKind(int row, int kind)
{
    if (kind < 0 || kind >= fileKind::all().size())
        return;
    const auto fileKind = static_cast<FileKind>(kind);
    editRole(row, [&](Role& role) {
        // remove() tells whether the kind was there: if so it is now off, otherwise it is switched
        // on.
        if (!role.accepts.remove(fileKind))
            role.accepts.insert(fileKind);
    });
}

void ProjectEditor::removeRole(int row)
{
    if (row < 0 || row >= m_project.roles.size())
        return;
    // Copied out first, because the removal destroys the role that holds it.
    const QUuid id = m_project.roles[row].id;
    change(
        [&](Project& project) { project.roles.removeIf([&](const Role& role) { return role.id == id; }); });
}

void ProjectEditor::markBackOnComputer()
{
    // Touches the working copy only; the stored project keeps its offload record until Save.
    change([](Project& project) { project.offloaded.reset(); });
}

QCoro::Task<bool> ProjectEditor::save()
{
    if (!m_app || !m_hasDraft || m_isSaving)
        co_return false;
    // The tidying stays in the working copy even when a check fails; it is written back before the
    // problem is set, so the problem of this very Save stays visible.
    change([](Project& project) { project = tidied(project); });
    if (const auto problem = validationProblem(m_project, storedProject(), m_app->state().sources)) {
        setProblem(*problem);
        co_return false;
    }
    // Either object may be destroyed during the waits below. From here on, every way out that
    // leaves both alive must reset m_isSaving, or no later Save would start.
    const QPointer self(this);
    const QPointer<AppModel> app(m_app);
    m_isSaving = true;
    // The folders are resolved off the main thread.
    const auto check
        = [project = m_project, sources = m_app->state().sources, places = FolderPlaces::current()] {
              return Projects::folderRefusal(project, sources, places);
          };
    const std::optional<QString> refusal = co_await inBackground(check);
    if (!self || !app)
        co_return false;
    if (refusal) {
        m_isSaving = false;
        setProblem(*refusal);
        co_return false;
    }
    const bool saved = co_await app->projects().saveProject(m_project);
    // With the editor gone the result is still returned, but no member may be touched.
    if (!self)
        co_return saved;
    m_isSaving = false;
    if (saved) {
        dismiss();
        co_return true;
    }
    // Shown here rather than in the window's folder-access alert.
    if (app) {
        // The text is read before the next line clears the problem it describes.
        setProblem(app->accessProblemText());
        app->setAccessProblem(std::nullopt);
    }
    co_return false;
}

void ProjectEditor::remove()
{
    // A new project is not stored yet, so there is nothing to delete; dismiss() is enough to drop
    // it.
    if (!m_app || !m_hasDraft || m_isNew)
        return;
    m_app->projects().deleteProject(m_project.id);
    dismiss();
}

void ProjectEditor::dismiss()
{
    if (m_app && m_app->projects().projectDraft())
        m_app->projects().setProjectDraft(std::nullopt);
}

// Rules

QString ProjectEditor::normalizedFolder(const QString& folder)
{
    // Empty pieces go too, so "/Links//Old/" becomes "Links/Old" and " / " becomes empty. A ".."
    // piece is kept, for validationProblem() to refuse.
    QStringList pieces;
    for (const QString& piece : folder.split(u'/', Qt::SkipEmptyParts)) {
        const QString trimmed = trimmedSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces.join(u'/');
}

Project ProjectEditor::tidied(Project project)
{
    project.name = trimmedSpacesAndTabs(project.name);
    for (Role& role : project.roles)
        role.folder = normalizedFolder(role.folder);
    return project;
}

// The order of the checks decides which sentence appears when several rules are broken. Expects a
// tidied project: a name of spaces alone would pass the first check.
std::optional<QString> ProjectEditor::validationProblem(
    const Project& project, const std::optional<Project>& stored, const QList<Source>& sources)
{
    QStringList keys;
    QStringList folders;
    for (const Role& role : project.roles) {
        keys.append(role.key);
        folders.append(role.folder);
    }
    // A role stored with an empty folder may keep it. The match is by id, so a new row, or one
    // whose folder was emptied just now, still needs a name.
    const auto savedAtTopLevel = [&](const Role& role) {
        return stored && std::any_of(stored->roles.cbegin(), stored->roles.cend(), [&](const Role& saved) {
            return saved.id == role.id && saved.folder.isEmpty();
        });
    };

    if (project.name.isEmpty())
        return QStringLiteral("Give the project a name.");
    if (project.rootPath.isEmpty())
        return QStringLiteral("Choose the project's folder.");
    if (project.filesIntoSource(sources))
        return QStringLiteral("You sort this folder, so add a subfolder to file into.");
    for (const Role& role : project.roles) {
        if (role.folder.isEmpty() && !savedAtTopLevel(role))
            return QStringLiteral("Every subfolder needs a name.");
    }
    for (const QString& folder : std::as_const(folders)) {
        // Compared piece by piece: "a/../b" is refused, while "a..b" is an ordinary name.
        if (folder.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
            return QStringLiteral("Subfolders must stay inside the project.");
    }
    QStringList lowered;
    // "Links" and "links" count as the same name here, since some file systems can't hold both.
    for (const QString& folder : std::as_const(folders))
        lowered.append(folder.toLower());
    if (hasDuplicates(lowered))
        return QStringLiteral("Two subfolders have the same name.");
    if (!std::all_of(keys.cbegin(), keys.cend(), subfolderKeys::isOneLetter))
        return QStringLiteral("Each subfolder key must be one letter.");
    // Keys are compared as they stand, without the lowering done for folders.
    if (hasDuplicates(keys))
        return QStringLiteral("Two subfolders share a key.");
    return std::nullopt;
}

std::optional<QString> ProjectEditor::keptFolder(
    const Project& working, const std::optional<Project>& stored, const Role& role)
{
    // The hint is only about renaming within one root folder, so none is given once the project
    // points elsewhere.
    if (!stored || stored->rootPath != working.rootPath)
        return std::nullopt;
    const auto saved = std::find_if(stored->roles.cbegin(), stored->roles.cend(),
        [&](const Role& candidate) { return candidate.id == role.id; });
    if (saved == stored->roles.cend() || saved->folder.isEmpty())
        return std::nullopt;
    // Normalised first, so a trailing space typed after "Links" doesn't count as a rename.
    if (normalizedFolder(role.folder) == saved->folder)
        return std::nullopt;
    // Left for last because it asks the disk; when nothing is found at the old folder, there are
    // no files to mention.
    if (!itemAttributes(stored->urlForRole(*saved)))
        return std::nullopt;
    return saved->folder;
}

QString ProjectEditor::hint(const QString& folder, const std::optional<QString>& keptFolder)
{
    QStringList parts;
    const QString normalized = normalizedFolder(folder);
    const QStringList pieces = normalized.split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        const QString label = Role::labelForFolder(normalized);
        // The label is mentioned only when it differs from the last piece, which the row's own
        // field already shows.
        if (label != pieces.last())
            parts.append(QStringLiteral("Shows as ") + label);
    }
    if (keptFolder)
        parts.append(QStringLiteral("Files already in ") + *keptFolder + QStringLiteral(" stay there"));
    // Empty when neither part applies; the separator appears only between two parts.
    return parts.join(QStringLiteral(" · "));
}
