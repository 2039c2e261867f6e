/*
 * Copies the model's current notice at construction and runs the lifetime of that copy, so a later
 * notice does not change what this banner shows. Signals from the model and its projects refresh
 * the two button flags, while a restartable delay leads to dismissal. Hovering blocks the
 * dismissal, and leaving starts the delay again.
 */
#include "app/ProjectNoticeBanner.h"

#include "app/AppModel.h"
#include "platform/RestartableDelay.h"

#include <algorithm>

ProjectNoticeBanner::ProjectNoticeBanner(QObject* parent)
    : ProjectNoticeBanner(AppModel::instance(), std::make_unique<TimerDelay>(), parent)
{ }

ProjectNoticeBanner::ProjectNoticeBanner(
    AppModel* app, std::unique_ptr<RestartableDelay> delay, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_delay(std::move(delay))
{
    // Without a model or a notice the banner stays inert: m_hasNotice remains false, so no signal
    // is connected and restartWait() does nothing.
    if (!app || !app->projects().projectNotice())
        return;
    m_notice = *app->projects().projectNotice();
    m_hasNotice = true;
    connect(app, &AppModel::stateChanged, this, &ProjectNoticeBanner::updateButtons);
    connect(&app->projects(), &Projects::lastCreationChanged, this, &ProjectNoticeBanner::updateButtons);
    updateButtons();
    restartWait();
}

// Defined here because destroying the unique_ptr needs the complete RestartableDelay, which the
// header only forward-declares.
ProjectNoticeBanner::~ProjectNoticeBanner() = default;

std::chrono::milliseconds ProjectNoticeBanner::displayTime(const ProjectNotice& notice)
{
    using namespace std::chrono_literals;
    return notice.isProblem ? 3s : 6s;
}

void ProjectNoticeBanner::updateButtons()
{
    if (!m_app)
        return;
    const auto& projects = m_app->state().projects;
    const bool canEdit = m_notice.projectID
        && std::any_of(projects.cbegin(), projects.cend(),
            [&](const Project& project) { return project.id == *m_notice.projectID; });
    // Undo is offered only while the latest creation is the one this notice reports; a different
    // creation, or none, turns it off.
    const bool canUndo
        = m_notice.creationID && m_app->projects().lastCreation() && m_app->projects().lastCreation()->id == *m_notice.creationID;
    if (canEdit != m_canEdit) {
        m_canEdit = canEdit;
        emit canEditChanged();
    }
    if (canUndo != m_canUndo) {
        m_canUndo = canUndo;
        emit canUndoChanged();
    }
}

void ProjectNoticeBanner::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    emit isHoveringChanged();
    // Leaving starts the whole wait again; a wait that ends while hovered changes nothing.
    if (!hovering)
        restartWait();
}

void ProjectNoticeBanner::restartWait()
{
    if (m_hasNotice)
        m_delay->restart(displayTime(m_notice), [this] { dismiss(); });
}

void ProjectNoticeBanner::dismiss()
{
    if (m_isHovering || !m_app)
        return;
    // A newer notice has replaced this one: it is not this banner's to clear.
    if (m_app->projects().projectNotice() && m_app->projects().projectNotice()->id == m_notice.id)
        m_app->projects().setProjectNotice(std::nullopt);
}

void ProjectNoticeBanner::edit()
{
    if (!m_app || !m_notice.projectID)
        return;
    // Looked up by id so the draft carries the project as it is now; if it has been deleted, no
    // editor opens.
    for (const Project& project : m_app->state().projects) {
        if (project.id == *m_notice.projectID) {
            m_app->projects().setProjectDraft(ProjectDraft {project, false});
            return;
        }
    }
}

void ProjectNoticeBanner::undo()
{
    // Checked again at the call, since undoLastCreation() takes no id and must not reach a
    // different creation.
    updateButtons();
    if (m_app && m_canUndo)
        m_app->projects().undoLastCreation();
}
