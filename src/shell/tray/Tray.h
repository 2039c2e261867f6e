#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QQmlEngine;
class QQuickWindow;

// The tray icon and the panel it opens: the menu-bar extra of this desktop.
class Tray : public QObject
{
    Q_OBJECT

public:
    explicit Tray(QQmlEngine& engine, QObject* parent = nullptr);
    ~Tray() override;

    // The panel, made when first opened.
    QQuickWindow* panel() const { return m_panel.get(); }
    void togglePanel();
    void hidePanel();

private:
    void placePanel();

    QQmlEngine& m_engine;
    QSystemTrayIcon m_icon;
    std::unique_ptr<QQuickWindow> m_panel;
};
