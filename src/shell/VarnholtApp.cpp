#include "shell/VarnholtApp.h"

#include "app/AppModel.h"
#include "model/AppState.h"
#include "motion/Feedback.h"
#include "platform/Preferences.h"
#include "shell/LaunchDecision.h"
#include "shell/Scenes.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QSystemTrayIcon>
#include <qcoro/qcorotask.h>

namespace VarnholtApp {

int run(int argc, char** argv)
{
    // Widgets for the tray icon; the windows are Qt Quick.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt"));
    QApplication::setOrganizationName(QStringLiteral("Varnholt"));
    QApplication::setApplicationVersion(QStringLiteral(VARNHOLT_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("varnholt"));
    registerFeedbackDefaults();
    registerSortingDefaults();

    // Before the model reads or writes anything in the home folder.
    SingleInstance instance(homeFolder());
    if (!instance.claim())
        return 0;

    AppModel model(std::nullopt);
    QQmlApplicationEngine engine;
    Scenes scenes(engine, Preferences::shared(), &QSystemTrayIcon::isSystemTrayAvailable);
    if (!scenes.load())
        return 1;
    QObject::connect(&instance, &SingleInstance::showRequested, &scenes, &Scenes::showMainWindow);
    scenes.launch(launch::isAutostart(QApplication::arguments()));

    const int status = QApplication::exec();
    QCoro::waitFor(model.untilSortingIdle());
    return status;
}

} // namespace VarnholtApp
