/*
 * Boils the application model's selection and project notice down to a few values for QML, kept as
 * copies and announced only when they differ. The model's signals drive two update methods, which
 * the constructor also runs once by hand to pick up the state already there.
 */
#include "shell/RootState.h"

#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "offload/OffloadModel.h"
#include "shell/menus/MenuCommands.h"

RootState::Detail RootState::detailFor(const std::optional<SidebarItem>& selection, bool sourceHasModel)
{
    if (!selection)
        return Detail::Empty;
    // Checked before the model, since updateDetail looks up models for sources only and the
    // offload page would otherwise read as Gone.
    if (selection->kind == SidebarItem::Kind::offload)
        return Detail::Offload;
    return sourceHasModel ? Detail::Triage : Detail::Gone;
}

RootState::RootState(AppModel* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (!app)
        return;
    connect(app, &AppModel::selectionChanged, this, &RootState::updateDetail);
    connect(app, &AppModel::stateChanged, this, &RootState::updateDetail);
    connect(&app->projects(), &Projects::projectNoticeChanged, this, &RootState::updateNotice);
    updateDetail();
    updateNotice();
}

RootState* RootState::create(QQmlEngine*, QJSEngine*)
{
    return new RootState(AppModel::instance());
}

OffloadModel* RootState::offload() const
{
    return m_app ? &OffloadModel::of(*m_app) : nullptr;
}

void RootState::updateDetail()
{
    const std::optional<SidebarItem>& selection = m_app->selection();
    TriageModel* model = selection && selection->kind == SidebarItem::Kind::source
        ? m_app->sources().triageModel(selection->sourceID)
        : nullptr;
    const Detail detail = detailFor(selection, model != nullptr);
    // Triage implies a selection, so the dereference holds; the key is empty for every other
    // detail.
    const QString key = detail == Detail::Triage ? stored::uuidText(selection->sourceID) : QString();
    if (detail == m_detail && model == m_triageModel && key == m_screenKey)
        return;
    // All three are stored before the signal they share, so a reader woken by it sees them agree.
    m_detail = detail;
    m_triageModel = model;
    m_screenKey = key;
    emit detailChanged();
}

void RootState::updateNotice()
{
    const std::optional<ProjectNotice>& notice = m_app->projects().projectNotice();
    const QString key = notice ? stored::uuidText(notice->id) : QString();
    // Notices are told apart by id alone.
    if (key == m_noticeKey)
        return;
    m_noticeKey = key;
    emit noticeKeyChanged();
}

void RootState::chooseFolder(const QUrl& folder)
{
    const QString path = chosenFolderPath(folder);
    if (m_app && !path.isEmpty())
        m_app->sources().addSource(path);
}
