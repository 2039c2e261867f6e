#pragma once

#include "shell/tray/ArrivalAnimation.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class Inbox;
class QQmlEngine;
class QQuickWindow;

// The tray icon and the panel it opens: the menu-bar extra of this desktop. The icon shows the
// count of new files in its picture and says it in its tooltip; it plays the arrival animation
// when the count grows, and stops it when it goes away.
class Tray : public QObject
{
    Q_OBJECT

public:
    // Without an inbox the icon counts nothing (no application model, in tests).
    Tray(QQmlEngine& engine, Inbox* inbox, QObject* parent = nullptr);
    ~Tray() override;

    // The panel, made when first opened.
    QQuickWindow* panel() const { return m_panel.get(); }
    void togglePanel();
    void hidePanel();

    const QSystemTrayIcon& icon() const { return m_icon; }
    const ArrivalAnimation& animation() const { return m_animation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();
    void followCount();
    void redraw();

    QQmlEngine& m_engine;
    QPointer<Inbox> m_inbox;
    QSystemTrayIcon m_icon;
    ArrivalAnimation m_animation;
    std::unique_ptr<QQuickWindow> m_panel;
};
