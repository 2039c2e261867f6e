#pragma once

#include "model/FileItem.h"
#include "model/Source.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;

// The sorting model of one source folder: its deck of cards and everything done to them.
class TriageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application model")

public:
    TriageModel(const Source& source, AppModel* app, QObject* parent = nullptr);

    const Source& source() const { return m_source; }
    AppModel* app() const { return m_app; }

    const QList<FileItem>& queue() const { return m_queue; }
    const std::optional<QString>& scanError() const { return m_scanError; }
    bool isStarted() const { return m_isStarted; }

    // Starts the model once: its first scan. Later calls return at once.
    QCoro::Task<> start();
    QCoro::Task<> rescan(bool resetBatches);

private:
    Source m_source;
    AppModel* m_app;
    QList<FileItem> m_queue;
    std::optional<QString> m_scanError;
    bool m_isStarted = false;
};
