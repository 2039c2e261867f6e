/*
 * Drives the first run: which page is shown, which folders are to be sorted, the first project
 * being drawn up, and the handover to AppModel at the end. Setters compare before they store, so a
 * signal means that something changed. Folder and project edits work on a copy that setFolders()
 * or setProject() puts in place. Disk work runs through inBackground() in coroutines; these hold a
 * QPointer to the model and test it after waiting, because the model may be gone by then. finish()
 * passes on the folders that are switched on.
 */
#include "onboarding/OnboardingModel.h"

#include "app/AppModel.h"
#include "cards/DesignPalette.h"
#include "engine/SourceScanner.h"
#include "model/FolderRules.h"
#include "model/SubfolderKeys.h"
#include "motion/Feedback.h"
#include "onboarding/PracticeDeck.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {

// What the deck of the folder would show, file by file: the scanner's own rules leave out hidden
// names, partial downloads and their placeholders. Blocking; throws SystemError.
qint64 waitingFiles(const QString& folder)
{
    return SourceScanner::cards(listFolder(folder), false, Batching::off, false).items.size();
}

// White space as the name field trims it: spaces and tabs, not line breaks.
QString trimmedName(const QString& name)
{
    // The separator category also takes in the no-break space. A name of nothing but blanks moves
    // start up to end and comes out empty, which canCreateProject() then turns down.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && blank(name[start]))
        ++start;
    while (end > start && blank(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

// Folder a holds folder b when b lies somewhere below a.
bool folderHolds(const QString& a, const QString& b)
{
    // Equal paths are ruled out first, so a folder never holds itself; projectFolderRefusal()
    // words that case differently.
    return b != a && isPathWithin(b, a);
}

} // namespace

// Lists

QVariant FolderChoiceList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderChoice& choice = items()[index.row()];
    switch (role) {
    case FolderIDRole:
        return choice.id();
    case NameRole:
        return choice.source.name;
    case ShownPathRole:
        return shownPath(choice.source.path);
    case SymbolRole:
        return choice.source.symbol;
    case IsOnRole:
        return choice.isOn;
    case CountRole:
        // -1 means not counted yet, which a view can tell from 0, a folder with nothing waiting.
        return choice.count.value_or(-1);
    case IsLookingRole:
        return choice.isLooking;
    case ProblemRole:
        return choice.problem.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderChoiceList::roleNames() const
{
    return {{FolderIDRole, "folderID"}, {NameRole, "name"}, {ShownPathRole, "shownPath"},
        {SymbolRole, "symbol"}, {IsOnRole, "isOn"}, {CountRole, "count"}, {IsLookingRole, "isLooking"},
        {ProblemRole, "problem"}};
}

// Creation

OnboardingModel::OnboardingModel(QObject* parent)
    : OnboardingModel(AppModel::instance(), parent)
{ }

// Fills the folder list from two places: the app's stored sources, switched on, then those
// defaults that are not among them, switched off. Folders are compared by normalized path and the
// first one met stays, so no folder gets two rows. Without an app only the defaults are listed and
// the project page is not skipped on this account.
OnboardingModel::OnboardingModel(AppModel* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_folders(new FolderChoiceList)
    , m_projectRoles(new RoleChipList)
{
    QList<FolderChoice> folders;
    const auto known = [&](const Source& source) {
        return std::any_of(folders.cbegin(), folders.cend(),
            [&](const FolderChoice& choice) { return choice.id() == source.normalizedPath(); });
    };
    QList<Project> projects;
    if (app) {
        for (const Source& source : app->state().sources) {
            if (!known(source))
                folders.append({source, true, std::nullopt, false, std::nullopt});
        }
        projects = app->state().projects;
        // Noted once here instead of being asked for in steps(), so a project made during the
        // first run doesn't take its own page out of the sequence while it is being shown.
        m_skipsProject = !app->projects().slotProjects().isEmpty();
    }
    for (const Source& source : Source::defaults()) {
        if (!known(source))
            folders.append({source, false, std::nullopt, false, std::nullopt});
    }
    m_folders->setItems(folders);

    // Finds the lowest of the colours 0 to 7 that no stored project uses: with 0, 1 and 3 taken it
    // stops at 2. When all eight are taken it ends at 8, and the project gets colour 0.
    int colorIndex = 0;
    while (colorIndex < 8 && std::any_of(projects.cbegin(), projects.cend(), [&](const Project& project) {
        return project.colorIndex == colorIndex;
    }))
        ++colorIndex;
    // The id is made once and kept through later edits, which change copies of this project.
    m_project = Project {
        QUuid::createUuid(), {}, {}, colorIndex < 8 ? colorIndex : 0, {}, true, std::nullopt, std::nullopt};
}

OnboardingModel::~OnboardingModel() = default;

// Pages

QList<OnboardingModel::Step> OnboardingModel::steps() const
{
    if (m_skipsProject)
        return {Welcome, Folders, Practice};
    return {Welcome, Folders, ProjectPage, Practice};
}

int OnboardingModel::stepIndex() const
{
    // A step that is not in the sequence gives -1 from indexOf and is reported as the first page.
    return std::max(0, int(steps().indexOf(m_step)));
}

void OnboardingModel::setStep(Step step, bool forward)
{
    // The direction first, so that a view animating the page change already knows it.
    if (m_isForward != forward) {
        m_isForward = forward;
        emit isForwardChanged();
    }
    if (m_step != step) {
        m_step = step;
        emit stepChanged();
    }
}

// Stays put on the last page, and also when the current step is not in the sequence, where indexOf
// gives -1.
void OnboardingModel::next()
{
    const QList<Step> sequence = steps();
    const qsizetype at = sequence.indexOf(m_step);
    if (at >= 0 && at + 1 < sequence.size())
        setStep(sequence[at + 1], true);
}

void OnboardingModel::back()
{
    const QList<Step> sequence = steps();
    const qsizetype at = sequence.indexOf(m_step);
    if (at > 0)
        setStep(sequence[at - 1], false);
}

// Folders

void OnboardingModel::setFolders(const QList<FolderChoice>& folders)
{
    if (folders == m_folders->items())
        return;
    m_folders->setItems(folders);
    emit foldersChanged();
}

// Returns a copy, so the caller may keep it while changeChoice() replaces the list underneath.
std::optional<FolderChoice> OnboardingModel::choice(const QString& folderID) const
{
    for (const FolderChoice& choice : m_folders->items()) {
        if (choice.id() == folderID)
            return choice;
    }
    return std::nullopt;
}

// Changes one row in a copy of the list and hands the whole copy to setFolders(), so several
// fields changed together cause one foldersChanged, and a change that alters nothing causes none.
// An id that is not in the list is ignored and `change` is not called. It runs before this
// returns, so callers may capture locals by reference.
void OnboardingModel::changeChoice(const QString& folderID, const std::function<void(FolderChoice&)>& change)
{
    QList<FolderChoice> folders = m_folders->items();
    for (FolderChoice& choice : folders) {
        if (choice.id() == folderID) {
            change(choice);
            setFolders(folders);
            return;
        }
    }
}

QList<Source> OnboardingModel::chosenFolders() const
{
    QList<Source> chosen;
    for (const FolderChoice& choice : m_folders->items()) {
        if (choice.isOn)
            chosen.append(choice.source);
    }
    return chosen;
}

// Problems of folders that are switched off are left out, since those folders are not handed over
// at the end.
QStringList OnboardingModel::folderProblems() const
{
    QStringList problems;
    for (const FolderChoice& choice : m_folders->items()) {
        if (choice.isOn && choice.problem)
            problems.append(*choice.problem);
    }
    return problems;
}

// Switching a folder off keeps its count and problem. Switching it on counts it afresh, as its
// files may have changed; the old count stays in the row until the new one arrives.
void OnboardingModel::toggle(const QString& folderID)
{
    const std::optional<FolderChoice> found = choice(Source::normalizedPath(folderID));
    if (!found)
        return;
    if (found->isOn) {
        changeChoice(found->id(), [](FolderChoice& choice) { choice.isOn = false; });
        return;
    }
    changeChoice(found->id(), [](FolderChoice& choice) { choice.isOn = true; });
    playLandFeedback(std::nullopt, 0);
    countFolder(found->id());
}

// The old count goes along with the problem, so the row doesn't show a stale number while the
// folder is looked at again.
void OnboardingModel::retry(const QString& folderID)
{
    const std::optional<FolderChoice> found = choice(Source::normalizedPath(folderID));
    if (!found)
        return;
    changeChoice(found->id(), [](FolderChoice& choice) {
        choice.problem.reset();
        choice.count.reset();
    });
    countFolder(found->id());
}

void OnboardingModel::addFolder(const QUrl& folder)
{
    addFolderPath(pathFromFileUrl(folder.toEncoded()));
}

// A folder already in the list is switched on and its count cleared instead of being added twice;
// a new one goes at the end, switched on. In both cases the count starts last, because
// countFolder() finds the row by its id and would return at once if the row were not there yet.
void OnboardingModel::addFolderPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString clean = cleanPath(path);
    const Source source {
        QUuid::createUuid(), displayText(lastPathComponent(clean)), clean, QStringLiteral("folder")};
    if (choice(source.normalizedPath())) {
        changeChoice(source.normalizedPath(), [](FolderChoice& choice) {
            choice.isOn = true;
            choice.count.reset();
        });
    } else {
        QList<FolderChoice> folders = m_folders->items();
        folders.append({source, true, std::nullopt, false, std::nullopt});
        setFolders(folders);
    }
    playLandFeedback(std::nullopt, 0);
    countFolder(source.normalizedPath());
}

// Counts the switched-on folders that have no count, one after another. It walks a snapshot
// because the list may be replaced during each wait; a folder that has left the list meanwhile is
// passed over by countFolder().
QCoro::Task<> OnboardingModel::countFolders()
{
    QPointer self(this);
    const QList<FolderChoice> snapshot = m_folders->items();
    for (const FolderChoice& choice : snapshot) {
        if (!self)
            co_return;
        if (choice.isOn && !choice.count)
            co_await self->countFolder(choice.id());
    }
}

// The id is taken by value because it is needed again after the wait, when a caller's string might
// be gone. isLooking keeps a folder to one count at a time: a second call while one is under way
// returns without doing anything.
QCoro::Task<> OnboardingModel::countFolder(QString folderID)
{
    const std::optional<FolderChoice> found = choice(folderID);
    if (!found || found->isLooking)
        co_return;
    changeChoice(folderID, [](FolderChoice& choice) {
        choice.isLooking = true;
        choice.problem.reset();
    });
    QPointer self(this);
    const QString path = found->source.path;
    std::optional<qint64> count;
    std::optional<QString> problem;
    try {
        // The work captures only the path, by value, so the background never touches the model.
        const auto work = [path] { return waitingFiles(path); };
        count = co_await inBackground(work);
    } catch (const Failure& failure) {
        problem = failure.message();
    }
    // The list may have changed meanwhile: the choice is found again by its folder, or dropped.
    if (!self)
        co_return;
    // Looking ends whether the count worked or failed; otherwise the guard at the top would turn
    // away each later count of this folder.
    self->changeChoice(folderID, [&](FolderChoice& choice) {
        choice.isLooking = false;
        if (count)
            choice.count = count;
        else
            choice.problem = problem;
    });
}

// The first project

void OnboardingModel::setProject(const Project& project)
{
    if (m_project == project)
        return;
    // Compared before m_project is overwritten. Chips are rebuilt only when the roles differ, so
    // typing a name leaves them alone, and they are up to date before projectChanged goes out.
    const bool rolesChanged = m_project.roles != project.roles;
    m_project = project;
    if (rolesChanged)
        m_projectRoles->setItems(RoleChipList::chips(m_project.roles, 8));
    emit projectChanged();
}

void OnboardingModel::setProjectName(const QString& name)
{
    Project project = m_project;
    project.name = name;
    setProject(project);
}

void OnboardingModel::setColorIndex(int index)
{
    Project project = m_project;
    project.colorIndex = index;
    setProject(project);
}

QString OnboardingModel::shownRootPath() const
{
    return shownPath(m_project.rootPath);
}

// The picker opens at the project's folder if one is chosen, else at the documents folder, else at
// the home folder when the system names no documents folder.
QUrl OnboardingModel::pickerFolder() const
{
    if (!m_project.rootPath.isEmpty())
        return QUrl::fromEncoded(fileUrlFromPath(m_project.rootPath), QUrl::StrictMode);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(documents.isEmpty() ? QDir::homePath() : documents);
}

// The name is judged as makeProject() will save it, so one made only of spaces doesn't count.
bool OnboardingModel::canCreateProject() const
{
    return !trimmedName(m_project.name).isEmpty() && !m_project.rootPath.isEmpty();
}

void OnboardingModel::setTemplateID(const QString& id)
{
    if (m_templateID == id)
        return;
    m_templateID = id;
    emit templateIDChanged();
}

void OnboardingModel::setSubfolderRoles(const std::optional<QList<Role>>& roles)
{
    if (m_subfolderRoles == roles)
        return;
    m_subfolderRoles = roles;
    emit subfolderRolesChanged();
}

void OnboardingModel::setProjectProblem(const std::optional<QString>& problem)
{
    if (m_projectProblem == problem)
        return;
    m_projectProblem = problem;
    emit projectProblemChanged();
}

QStringList OnboardingModel::templateIDs()
{
    QStringList ids;
    for (const ProjectTemplate& projectTemplate : ProjectTemplate::all())
        ids.append(projectTemplate.id);
    return ids;
}

QStringList OnboardingModel::templateNames()
{
    QStringList names;
    for (const ProjectTemplate& projectTemplate : ProjectTemplate::all())
        names.append(projectTemplate.name);
    return names;
}

void OnboardingModel::chooseProjectFolder(const QUrl& folder)
{
    chooseProjectFolderPath(pathFromFileUrl(folder.toEncoded()));
}

// Takes the path by value, as it is used again after the wait. Nothing in the model changes until
// the subfolders have been read; then folder, name and roles are set together without another wait
// between them.
QCoro::Task<> OnboardingModel::chooseProjectFolderPath(QString path)
{
    if (path.isEmpty())
        co_return;
    path = cleanPath(path);
    QPointer self(this);
    // Listing the folder's subfolders waits for the disk.
    const auto work = [path] { return subfolderKeys::rolesFromSubfolders(path); };
    const std::optional<QList<Role>> roles = co_await inBackground(work);
    if (!self)
        co_return;
    // An earlier refusal was about the folder chosen before, so it is cleared.
    self->setProjectProblem(std::nullopt);
    Project project = self->m_project;
    project.rootPath = path;
    // Only a blank name is filled in: choosing /work/Brand names the project Brand, but a name
    // already typed is kept.
    if (trimmedName(project.name).isEmpty())
        project.name = displayText(lastPathComponent(path));
    self->setProject(project);
    // Must come before applyTemplate(), which takes the roles of the "subfolders" layout from
    // m_subfolderRoles.
    self->setSubfolderRoles(roles);
    // A folder that yields roles switches to the "subfolders" layout, whatever was picked before.
    // One that yields none falls back to "none" only if "subfolders" was in use, as those roles
    // belonged to the previous folder; a picked template stays.
    if (roles)
        self->applyTemplate(QStringLiteral("subfolders"));
    else if (self->m_templateID == QLatin1StringView("subfolders"))
        self->applyTemplate(QStringLiteral("none"));
}

// Roles come from one of three places: none at all, those read from the subfolders, or copies of a
// template's. "subfolders" without any roles read goes on to the template search like another id.
// An id that matches nothing returns before either the project or templateID changes, so the two
// stay in agreement.
void OnboardingModel::applyTemplate(const QString& layout)
{
    Project project = m_project;
    if (layout == QLatin1StringView("none")) {
        project.roles.clear();
    } else if (layout == QLatin1StringView("subfolders") && m_subfolderRoles) {
        project.roles = *m_subfolderRoles;
    } else {
        const QList<ProjectTemplate>& templates = ProjectTemplate::all();
        const auto found = std::find_if(templates.cbegin(), templates.cend(),
            [&](const ProjectTemplate& projectTemplate) { return projectTemplate.id == layout; });
        if (found == templates.cend())
            return;
        project.roles = Role::freshCopies(found->roles);
    }
    setProject(project);
    setTemplateID(layout);
}

// Gives the first reason against the project's folder, or nothing if there is none. It works only
// on its arguments, so makeProject() can run it in the background. The general folder rules come
// first, then each other project. With a project at /work/Brand, choosing /work/Brand/logos is
// refused as inside it and /work as holding it.
std::optional<QString> OnboardingModel::projectFolderRefusal(
    const Project& project, const QList<Source>& sorted, const QList<Project>& others, const QString& home)
{
    if (auto refusal
        = Projects::folderRefusal(project, sorted, {cleanPath(home), FolderPlaces::current().ownHome}))
        return refusal;
    // Both sides are resolved before comparing, so two spellings of the same place are not taken
    // for different folders.
    const QString path = resolvedFolder(project.rootPath);
    for (const Project& other : others) {
        // The project itself is skipped by id, so it can't be refused because of its own folder; a
        // project without a folder has nothing to clash with.
        if (other.id == project.id || other.rootPath.isEmpty())
            continue;
        const QString otherPath = resolvedFolder(other.rootPath);
        if (path == otherPath)
            return QStringLiteral("%1 is already a project in this folder, so pick another folder.")
                .arg(other.name);
        if (folderHolds(otherPath, path))
            return QStringLiteral("This folder is inside %1, so pick another folder.").arg(other.name);
        if (folderHolds(path, otherPath))
            return QStringLiteral("This folder holds %1, so pick another folder.").arg(other.name);
    }
    return std::nullopt;
}

void OnboardingModel::createProject()
{
    makeProject();
}

// Trims the name, checks the folder, saves the project and moves to the next page, with a wait at
// the check and another at the save. A refusal or a failed save leaves the page where it is and
// sets projectProblem.
QCoro::Task<> OnboardingModel::makeProject()
{
    // Return pressed again while the folders are being made asks for nothing more.
    if (m_isMakingProject)
        co_return;
    // The trimmed name is stored back before the check, so the page shows the name as it will be
    // saved, even if the project can't be created yet.
    Project project = m_project;
    project.name = trimmedName(project.name);
    setProject(project);
    if (!canCreateProject() || !m_app)
        co_return;
    const QPointer self(this);
    const QPointer<AppModel> app = m_app;
    // Set only after the early returns above, so an incomplete form doesn't block the next
    // attempt. The refusal branch and the end of the save both clear it again.
    m_isMakingProject = true;
    // The folders are resolved off the main thread.
    const auto check
        = [project = m_project, sorted = chosenFolders(), others = m_app->state().projects,
              home = QDir::homePath()] { return projectFolderRefusal(project, sorted, others, home); };
    const std::optional<QString> refusal = co_await inBackground(check);
    if (!self || !app)
        co_return;
    if (refusal) {
        m_isMakingProject = false;
        setProjectProblem(refusal);
        playProblemFeedback();
        co_return;
    }
    const bool saved = co_await app->projects().saveProject(m_project);
    if (!self || !app)
        co_return;
    m_isMakingProject = false;
    if (saved) {
        setProjectProblem(std::nullopt);
        playLandFeedback(std::nullopt, 0);
        next();
        co_return;
    }
    // The app's message is read before it is cleared. Clearing it moves the problem to this page,
    // so it is not left standing in the app as well.
    setProjectProblem(app->accessProblem().value_or(QStringLiteral("Couldn’t make the project’s folders.")));
    app->setAccessProblem(std::nullopt);
    playProblemFeedback();
}

// The project's own colour goes first because OnboardingBackdrop::meshColors() gives the first
// colour to the centre of the field; the palette supplies the corners.
QList<QColor> OnboardingModel::backdropColors() const
{
    return QList<QColor> {design::projectColor(m_project.colorIndex)} + design::projectPalette();
}

void OnboardingModel::playTap()
{
    playLandFeedback(std::nullopt, 0);
}

// Practice and the end

Project OnboardingModel::practiceProject() const
{
    // A real project is preferred, so practice uses the person's own roles, the one just made
    // included if it has a slot. Otherwise a made-up project in the chosen colour is built from
    // the "standard" template, without roles if there is no such template; it is not saved here.
    if (m_app) {
        const QList<Project> slotted = m_app->projects().slotProjects();
        if (!slotted.isEmpty())
            return slotted.first();
    }
    const QList<ProjectTemplate>& templates = ProjectTemplate::all();
    const auto standard
        = std::find_if(templates.cbegin(), templates.cend(), [](const ProjectTemplate& projectTemplate) {
              return projectTemplate.id == QLatin1StringView("standard");
          });
    return Project {QUuid::createUuid(), QStringLiteral("Brand refresh"), {}, m_project.colorIndex,
        standard != templates.cend() ? Role::freshCopies(standard->roles) : QList<Role>(), true, std::nullopt,
        std::nullopt};
}

PracticeDeck* OnboardingModel::newPracticeDeck(QObject* parent) const
{
    return new PracticeDeck(practiceProject(), Preferences::shared(), parent);
}

void OnboardingModel::finish()
{
    // Return while the page changes, a double click, Skip then Return: only the first counts.
    if (m_isFinished || !m_app)
        return;
    // Set before the signal and the handover, so a call to finish() that either of them sets off
    // returns at once and the folders are handed over a single time.
    m_isFinished = true;
    emit isFinishedChanged();
    playClearFeedback({});
    m_app->finishOnboarding(chosenFolders());
}
