#pragma once

#include "model/FileItem.h"
#include "model/Source.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <map>

class AppModel;
class TriageModel;

// The folders sorted from and their sorting models, one per source, made when first asked for
// and started one after another, and when each was last seen.
// Part of the application model, which owns it and saves what it changes.
class Sources : public QObject
{
    Q_OBJECT

public:
    explicit Sources(AppModel& app);

    TriageModel* triageModel(const QUuid& sourceID);
    TriageModel* activeTriageModel();
    void addSource(const QString& folder);
    void removeSource(const QUuid& sourceID);
    void rescanAll();
    // Ends once no sorting model is moving files, so that quitting never leaves a moved file
    // without its moves-log line and undo entry.
    static QCoro::Task<> untilSortingIdle();

    QDateTime lastSeen(const QUuid& sourceID) const;
    void markSeen(const QUuid& sourceID);

    // One source after another, so that first scans never run at the same time.
    QCoro::Task<> startSortingModels();
    QCoro::Task<> startSortingModel(QUuid sourceID);
    // Forgets the sorting model of a source that left, and deletes it once its file tasks end.
    QCoro::Task<> retireSortingModel(QUuid sourceID);

private:
    AppModel& m_app;
    std::map<QUuid, QPointer<TriageModel>> m_triageModels;
};
