#include "app/AppModel.h"
#include "app/Inbox.h"

#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOpsError.h"
#include "model/MoveIntents.h"
#include "model/PartialCopies.h"
#include "model/ProjectLocation.h"
#include "model/StateWriter.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"
#include "platform/Updates.h"

#include <QJSEngine>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

void registerSortingDefaults()
{
    Preferences::shared().registerDefaults({
        {QStringLiteral("groupRelatedFiles"), true},
        {QStringLiteral("batchDownloads"), QStringLiteral("sitting")},
        {QStringLiteral("showInMenuBar"), true},
    });
}

namespace {

QPointer<AppModel> currentModel;

} // namespace

AppModel* AppModel::instance()
{
    return currentModel;
}

bool AppModel::hasProjectDraft() const
{
    return m_projects->projectDraft().has_value();
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*)
{
    // The program owns the model; the engine must not delete it.
    QJSEngine::setObjectOwnership(currentModel, QJSEngine::CppOwnership);
    return currentModel;
}

AppModel::AppModel(std::optional<AppState> given, QObject* parent)
    : QObject(parent)
    , m_volumes(std::make_unique<VolumeMonitor>())
    , m_projects(std::make_unique<Projects>(*this))
    , m_drives(std::make_unique<Drives>(*this))
    , m_sources(std::make_unique<Sources>(*this))
{
    currentModel = this;
    connect(m_projects.get(), &Projects::projectDraftChanged, this, &AppModel::hasProjectDraftChanged);
    m_persistsState = !given.has_value();
    if (m_persistsState) {
        // The writer's thread hands each outcome back; the writer goes before this object does.
        m_writer = std::make_unique<StateWriter>([this](const AppState& state) {
            const std::optional<QString> problem = state.save();
            QMetaObject::invokeMethod(
                this, [this, problem] { noteSaved(problem); }, Qt::QueuedConnection);
        });
    }
    std::optional<QString> loadNotice;
    m_state = given ? *given : AppState::load(&loadNotice);
    if (loadNotice)
        reportHomeProblem(*loadNotice);
    const AppState loaded = m_state;
    if (m_persistsState)
        m_updates = Updates::make();

    selectFirstSource();

    QMap<QString, QDateTime> seen = m_state.lastSeen.value_or(QMap<QString, QDateTime>());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Source& source : m_state.sources) {
        const QString key = stored::uuidText(source.id);
        if (!seen.contains(key))
            seen.insert(key, now);
    }
    m_state.lastSeen = seen;
    if (!m_state.onboarded && !m_state.projects.isEmpty())
        m_state.onboarded = true;
    m_isOnboarding = !m_state.onboarded.value_or(false);

    m_volumes->setOnChange([self = QPointer(this)] {
        if (!self)
            return;
        self->m_drives->refreshProjectDrives();
        // A drive that is back may hold partial copies of a run that died while writing to it.
        if (self->m_persistsState)
            self->sweepPartialCopiesInBackground();
    });
    m_drives->refreshDrives();
    if (m_persistsState) {
        // A run killed part-way through a move left it announced in the moves log without its line.
        static_cast<void>(QtConcurrent::run(&completeInterruptedSteps));
        sweepPartialCopiesInBackground();
    }
    // Saving waits for the disk; a launch that changed nothing need not. A file read in part is
    // written again at once with what could be read, its old form being kept aside.
    if (m_state != loaded || loadNotice)
        save();

    m_inbox = std::make_unique<Inbox>(*this, m_persistsState ? Inbox::defaultSeenFile() : QString());
    if (!m_isOnboarding)
        m_sources->startSortingModels();
}

AppModel::~AppModel()
{
    // A change noted for a later save is written now; the writer then waits for the disk.
    if (m_unsaved)
        save();
}

QCoro::Task<> AppModel::sweepPartialCopiesInBackground()
{
    // A note it can't handle now stays for the next sweep.
    const QPointer self(this);
    const auto sweep = [] { return sweepPartialCopies(); };
    const int removed = co_await inBackground(sweep);
    // The space they took is free again: drives' free space as read before is out of date.
    if (self && removed > 0)
        self->m_volumes->refreshInBackground();
}

// State and saving

void AppModel::save()
{
    if (m_savesHeld > 0) {
        m_unsaved = true;
        return;
    }
    m_unsaved = false;
    if (m_writer)
        m_writer->save(m_state);
}

void AppModel::waitForSaves() const
{
    if (m_writer)
        m_writer->waitUntilWritten();
}

int AppModel::savesRequested() const
{
    return m_writer ? m_writer->requested() : 0;
}

void AppModel::setState(const AppState& state)
{
    m_state = state;
    emit stateChanged();
    save();
}

void AppModel::changeState(const std::function<void(AppState&)>& change)
{
    change(m_state);
    emit stateChanged();
    save();
}

void AppModel::setAccessProblem(const std::optional<QString>& problem)
{
    if (m_accessProblem == problem)
        return;
    m_accessProblem = problem;
    emit accessProblemChanged();
}

void AppModel::setAccessProblemText(const QString& text)
{
    setAccessProblem(text.isEmpty() ? std::nullopt : std::optional(text));
}

void AppModel::noteSaved(const std::optional<QString>& problem)
{
    if (!problem) {
        m_saveFailing = false;
        return;
    }
    if (std::exchange(m_saveFailing, true))
        return;
    reportHomeProblem(
        *problem + QStringLiteral(" Varnholt keeps your changes and tries again with the next one."));
}

void AppModel::reportHomeProblem(const QString& problem)
{
    if (m_homeProblem && m_homeProblem->contains(problem))
        return;
    m_homeProblem = m_homeProblem ? *m_homeProblem + QStringLiteral("\n\n") + problem : problem;
    emit homeProblemChanged();
}

void AppModel::setHomeProblemText(const QString& text)
{
    const std::optional<QString> problem = text.isEmpty() ? std::nullopt : std::optional(text);
    if (m_homeProblem == problem)
        return;
    m_homeProblem = problem;
    emit homeProblemChanged();
}

void AppModel::setSelection(const std::optional<SidebarItem>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}




void AppModel::setOnboarding(bool onboarding)
{
    if (m_isOnboarding == onboarding)
        return;
    m_isOnboarding = onboarding;
    emit isOnboardingChanged();
}

void AppModel::selectFirstSource()
{
    setSelection(m_state.sources.isEmpty() ? std::nullopt
                                           : std::optional(SidebarItem::source(m_state.sources.first().id)));
}

// The first run








void AppModel::startWelcomeTour()
{
    m_projects->setProjectDraft(std::nullopt);
    setOnboarding(true);
}

void AppModel::finishOnboarding(const QList<Source>& chosen)
{
    QList<Source> sources;
    for (const Source& source : chosen) {
        const auto existing = std::find_if(m_state.sources.cbegin(), m_state.sources.cend(),
            [&](const Source& s) { return s.normalizedPath() == source.normalizedPath(); });
        sources.append(existing != m_state.sources.cend() ? *existing : source);
    }
    QList<QUuid> left;
    for (const Source& old : std::as_const(m_state.sources)) {
        const bool kept
            = std::any_of(sources.cbegin(), sources.cend(), [&](const Source& s) { return s.id == old.id; });
        if (kept)
            continue;
        left.append(old.id);
        if (m_state.lastSeen)
            m_state.lastSeen->remove(stored::uuidText(old.id));
    }
    m_state.sources = sources;
    if (m_state.lastSeen) {
        for (const Source& source : std::as_const(m_state.sources)) {
            const QString key = stored::uuidText(source.id);
            if (!m_state.lastSeen->contains(key))
                m_state.lastSeen->insert(key, QDateTime::currentDateTimeUtc());
        }
    }
    m_state.onboarded = true;
    selectFirstSource();
    emit stateChanged();
    // The sorting models of folders that left go once no view shows them.
    for (const QUuid& id : std::as_const(left))
        m_sources->retireSortingModel(id);
    save();
    setOnboarding(false);
    m_sources->startSortingModels();
}
