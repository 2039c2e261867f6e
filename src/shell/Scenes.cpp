#include "shell/Scenes.h"

#include "app/AppModel.h"
#include "app/Inbox.h"
#include "platform/Preferences.h"
#include "shell/LaunchDecision.h"
#include "shell/tray/Tray.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

namespace {

const QString trayShownKey = QStringLiteral("showInMenuBar");
constexpr auto trayPollInterval = std::chrono::milliseconds(250);

QPointer<Scenes> currentScenes;

// Opens the window no larger than its screen's free area, so its title bar and edges are on screen.
// Its frame is unknown until it is first mapped: the window allows for a title bar as its minimum
// height does, and a few points for the borders at the sides.
void fitToScreen(QQuickWindow& window)
{
    constexpr int sideBorders = 8;
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QSize frame(sideBorders, window.property("titleBarAllowance").toInt());
    window.resize(launch::openingSize(window.size(), window.minimumSize(), screen->availableSize() - frame));
}

} // namespace

void bringForward(QWindow& window)
{
    if (window.visibility() == QWindow::Minimized)
        window.showNormal();
    else if (window.isVisible())
        window.raise(); // a window just shown is in front already
    else
        window.show();
    window.requestActivate();
}

Scenes::Scenes(QQmlApplicationEngine& engine, Preferences& preferences, std::function<bool()> trayAvailable,
    QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_preferences(preferences)
    , m_trayAvailable(std::move(trayAvailable))
{
    currentScenes = this;
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString& key) {
        if (key == trayShownKey)
            followShowInMenuBar();
    });
    // The tray can come or go while the program runs: the rule is applied again at the moment the
    // last window closes, before the application acts on it.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &Scenes::updateQuitPolicy);
    m_trayPoll.setInterval(trayPollInterval);
    connect(&m_trayPoll, &QTimer::timeout, this, &Scenes::waitForTray);
    updateQuitPolicy();
}

Scenes::~Scenes()
{
    m_settings.reset();
    m_tray.reset();
}

Scenes* Scenes::current()
{
    return currentScenes;
}

Scenes* Scenes::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(currentScenes, QJSEngine::CppOwnership);
    return currentScenes;
}

bool Scenes::load(const std::function<void()>& beforeWindows)
{
    const auto reportErrors = [](const QQmlComponent& component) {
        for (const QQmlError& error : component.errors())
            qWarning().noquote() << error.toString();
    };
    // Read with every view it uses, then made.
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Varnholt/Main.qml")));
    if (!component.isReady()) {
        reportErrors(component);
        return false;
    }
    if (beforeWindows)
        beforeWindows();
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        reportErrors(component);
    if (!qobject_cast<QQuickWindow*>(root.get()) || root->objectName() != QLatin1StringView("main"))
        return false;
    m_main.reset(static_cast<QQuickWindow*>(root.release()));
    fitToScreen(*m_main);
    return true;
}

bool Scenes::showInMenuBar() const
{
    return m_preferences.boolValue(trayShownKey);
}

void Scenes::launch(bool autostart)
{
    followShowInMenuBar();
    if (launch::isQuietStart(autostart, showInMenuBar(), m_trayAvailable()))
        return;
    if (autostart && showInMenuBar()) {
        // At login the desktop's panel may come up after the program: give its tray a moment.
        m_trayDeadline = std::chrono::steady_clock::now() + m_trayWait;
        m_trayPoll.start();
        return;
    }
    // One turn of the event loop later, so anything that shows a window on its own goes first.
    QTimer::singleShot(0, this, &Scenes::showMainWindowIfNone);
}

void Scenes::waitForTray()
{
    const bool quiet = showInMenuBar() && m_trayAvailable();
    if (!quiet && showInMenuBar() && std::chrono::steady_clock::now() < m_trayDeadline)
        return;
    m_trayPoll.stop();
    if (!quiet)
        showMainWindowIfNone();
    updateQuitPolicy();
}

void Scenes::showMainWindowIfNone()
{
    if (!m_main || !m_main->isVisible())
        showMainWindow();
}

void Scenes::followShowInMenuBar()
{
    if (showInMenuBar() && !m_tray)
        m_tray = std::make_unique<Tray>(
            m_engine, AppModel::instance() ? &AppModel::instance()->inbox() : nullptr);
    else if (!showInMenuBar())
        m_tray.reset();
    updateQuitPolicy();
}

void Scenes::updateQuitPolicy()
{
    QGuiApplication::setQuitOnLastWindowClosed(
        launch::quitsOnLastWindowClosed(showInMenuBar(), m_trayAvailable()));
}

void Scenes::showMainWindow()
{
    m_trayPoll.stop();
    if (m_main)
        bringForward(*m_main);
}

void Scenes::raiseMainWindow(const QString& activationToken)
{
    // Qt's Wayland windows take the token from the environment when they ask to be activated.
    if (!activationToken.isEmpty()
        && QGuiApplication::platformName().startsWith(QLatin1StringView("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    showMainWindow();
}

void Scenes::openSettings()
{
    if (!m_settings) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Varnholt/SettingsWindow.qml")));
        m_settings.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!m_settings)
            return;
    }
    bringForward(*m_settings);
}

void Scenes::quit()
{
    QCoreApplication::quit();
}

void Scenes::closeAll()
{
    m_trayPoll.stop();
    m_tray.reset();
    if (m_settings)
        m_settings->hide();
    if (m_main)
        m_main->hide();
}
