#pragma once

#include "app/AppRecords.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppModel;
class OffloadModel;
class QJSEngine;
class QQmlEngine;
class TriageModel;

// What the main window's root view shows, derived from the application model: the detail
// column's content, the identity of the triage screen (a new screen per source), whether the
// editor sheet is open and which notice banner is up.
class RootState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Detail detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(TriageModel* triageModel READ triageModel NOTIFY detailChanged)
    Q_PROPERTY(QString screenKey READ screenKey NOTIFY detailChanged)
    Q_PROPERTY(OffloadModel* offload READ offload CONSTANT)
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY noticeKeyChanged)
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_MOC_INCLUDE("offload/OffloadModel.h")

public:
    // The detail column: nothing selected, the offload page, a source's triage screen, or a
    // source that is no longer there.
    enum class Detail { Empty, Offload, Triage, Gone };
    Q_ENUM(Detail)

    static Detail detailFor(const std::optional<SidebarItem>& selection, bool sourceHasModel);

    explicit RootState(AppModel* app, QObject* parent = nullptr);
    static RootState* create(QQmlEngine*, QJSEngine*);

    Detail detail() const { return m_detail; }
    TriageModel* triageModel() const { return m_triageModel; }
    QString screenKey() const { return m_screenKey; }
    OffloadModel* offload() const;
    QString noticeKey() const { return m_noticeKey; }

    // The folder picked in the empty state becomes a source (or selects the one it already is).
    Q_INVOKABLE void chooseFolder(const QUrl& folder);

signals:
    void detailChanged();
    void noticeKeyChanged();

private:
    void updateDetail();
    void updateNotice();

    QPointer<AppModel> m_app;
    Detail m_detail = Detail::Empty;
    QPointer<TriageModel> m_triageModel;
    QString m_screenKey;
    QString m_noticeKey;
};
