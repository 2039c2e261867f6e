/*
 * Keeps one sorting model per source, made on first request and held in a map of weak pointers,
 * while the sources themselves live in the application's state. Adding or removing a source
 * changes that state, tells the views and saves. startSortingModels awaits each model's start
 * before going on to the next. A removed source's model leaves the map at once but lives on until
 * its file tasks end.
 */
#include "app/Sources.h"

#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/NativePath.h"
#include "platform/Until.h"

Sources::Sources(AppModel& app)
    : m_app(app)
{
}

// Null for a source that is not in the state. An entry whose model was deleted reads as null and
// is replaced by a new model.
TriageModel* Sources::triageModel(const QUuid& sourceID)
{
    const auto found = m_triageModels.find(sourceID);
    if (found != m_triageModels.end() && found->second)
        return found->second;
    for (const Source& source : m_app.m_state.sources) {
        if (source.id == sourceID) {
            auto* model = new TriageModel(source, &m_app, this);
            m_triageModels[sourceID] = model;
            return model;
        }
    }
    return nullptr;
}

TriageModel* Sources::activeTriageModel()
{
    if (m_app.m_isOnboarding || !m_app.m_selection || m_app.m_selection->kind != SidebarItem::Kind::source)
        return nullptr;
    return triageModel(m_app.m_selection->sourceID);
}

QCoro::Task<> Sources::startSortingModels()
{
    // One source after another, so that first scans never run at the same time.
    QPointer self(this);
    // A copy, since sources can come and go while a start is awaited; one removed meanwhile gets
    // null from triageModel and is skipped.
    const QList<Source> sources = m_app.m_state.sources;
    for (const Source& source : sources) {
        // This object may be deleted during the await, so it is checked before each use.
        if (!self)
            co_return;
        QPointer model = self->triageModel(source.id);
        if (model && !model->isStarted())
            co_await model->start();
    }
}

QCoro::Task<> Sources::startSortingModel(QUuid sourceID)
{
    QPointer model = triageModel(sourceID);
    if (model)
        co_await model->start();
}

void Sources::addSource(const QString& folder)
{
    // A folder already listed under exactly this path is selected and rescanned; no second source
    // is made for it.
    for (const Source& source : m_app.m_state.sources) {
        if (source.path == folder) {
            m_app.setSelection(SidebarItem::source(source.id));
            if (QPointer model = triageModel(source.id))
                model->rescan(false);
            return;
        }
    }
    Source source {
        QUuid::createUuid(), displayText(lastPathComponent(folder)), folder, QStringLiteral("folder")};
    m_app.m_state.sources.append(source);
    // A new source counts as seen from now; when the state keeps no such times, none are begun
    // here.
    if (m_app.m_state.lastSeen)
        m_app.m_state.lastSeen->insert(stored::uuidText(source.id), QDateTime::currentDateTimeUtc());
    emit m_app.stateChanged();
    m_app.setSelection(SidebarItem::source(source.id));
    m_app.save();
    startSortingModel(source.id);
}

void Sources::removeSource(const QUuid& sourceID)
{
    const bool shown = m_app.m_selection && m_app.m_selection->kind == SidebarItem::Kind::source
        && m_app.m_selection->sourceID == sourceID;
    // Goes before selectFirstSource, which could otherwise pick it again, and before the model is
    // retired, since triageModel makes a new model for any source still listed.
    m_app.m_state.sources.removeIf([&](const Source& source) { return source.id == sourceID; });
    if (m_app.m_state.lastSeen)
        m_app.m_state.lastSeen->remove(stored::uuidText(sourceID));
    // The window goes straight on to the next folder, without a screen for the one that went.
    if (shown)
        m_app.selectFirstSource();
    emit m_app.stateChanged();
    // The views have let go of its screen by now; the model goes after them.
    retireSortingModel(sourceID);
    m_app.save();
}

QCoro::Task<> Sources::retireSortingModel(QUuid sourceID)
{
    const auto found = m_triageModels.find(sourceID);
    if (found == m_triageModels.end())
        co_return;
    QPointer model = found->second;
    // Erased before the wait, so that triageModel can't hand out a model that is about to go.
    m_triageModels.erase(found);
    // Its file tasks still record their undo steps and landings in it: it goes once they end,
    // and later than the screens that showed it, whose own deletion was asked for first.
    co_await until(model.get(), &TriageModel::isBusyChanged, [model] { return !model || !model->isBusy(); });
    if (model)
        model->deleteLater();
}

void Sources::rescanAll()
{
    for (const Source& source : std::as_const(m_app.m_state.sources)) {
        if (QPointer model = triageModel(source.id))
            model->rescan(true);
    }
}

QCoro::Task<> Sources::untilSortingIdle()
{
    RunningFileTasks& running = RunningFileTasks::shared();
    co_await until(&running, &RunningFileTasks::countChanged, [&running] { return running.count() == 0; });
}

QDateTime Sources::lastSeen(const QUuid& sourceID) const
{
    // The answer when no time was recorded: about two thousand years before 1970, well ahead of
    // ordinary dates.
    static const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(0, Qt::UTC).addYears(-2000);
    if (!m_app.m_state.lastSeen)
        return distantPast;
    return m_app.m_state.lastSeen->value(stored::uuidText(sourceID), distantPast);
}

void Sources::markSeen(const QUuid& sourceID)
{
    if (m_app.m_state.lastSeen) {
        m_app.m_state.lastSeen->insert(stored::uuidText(sourceID), QDateTime::currentDateTimeUtc());
        emit m_app.stateChanged();
    }
    m_app.save();
}
