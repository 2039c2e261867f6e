#include "engine/TriageModel.h"

TriageModel::TriageModel(const Source& source, AppModel* app, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_app(app)
{ }

QCoro::Task<> TriageModel::start()
{
    if (m_isStarted)
        co_return;
    m_isStarted = true;
    co_await rescan(false);
}

QCoro::Task<> TriageModel::rescan(bool resetBatches)
{
    Q_UNUSED(resetBatches);
    co_return;
}
