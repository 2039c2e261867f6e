#pragma once

#include "app/AppRecords.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class AppModel;
class RestartableDelay;

// The logic of one notice banner: the notice it was made for, its "Edit" and "Undo" buttons, and
// its own dismissal: 3 s after it shows for a problem, 6 s otherwise, held while the pointer rests
// on it and started afresh when the pointer leaves. A banner only ever clears its own notice.
class ProjectNoticeBanner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(bool isProblem READ isProblem CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY isHoveringChanged)

public:
    // For the view: the notice the program's model shows now.
    explicit ProjectNoticeBanner(QObject* parent = nullptr);
    ProjectNoticeBanner(AppModel* app, std::unique_ptr<RestartableDelay> delay, QObject* parent = nullptr);
    ~ProjectNoticeBanner() override;

    static std::chrono::milliseconds displayTime(const ProjectNotice& notice);

    QString text() const { return m_notice.text; }
    QString symbol() const { return m_notice.symbol; }
    bool isProblem() const { return m_notice.isProblem; }
    bool canEdit() const { return m_canEdit; }
    bool canUndo() const { return m_canUndo; }
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

    // Opens the editor on the project the drop made; the banner stays.
    Q_INVOKABLE void edit();
    // Takes the drop back.
    Q_INVOKABLE void undo();

signals:
    void canEditChanged();
    void canUndoChanged();
    void isHoveringChanged();

private:
    void updateButtons();
    void restartWait();
    void dismiss();

    QPointer<AppModel> m_app;
    ProjectNotice m_notice;
    bool m_hasNotice = false;
    bool m_canEdit = false;
    bool m_canUndo = false;
    bool m_isHovering = false;
    std::unique_ptr<RestartableDelay> m_delay;
};
