#include "shell/VarnholtApp.h"

#include "app/AppModel.h"
#include "motion/Feedback.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace VarnholtApp {

bool loadWindows(QQmlApplicationEngine& engine)
{
    engine.load(QUrl(QStringLiteral("qrc:/Varnholt/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

int run(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Varnholt"));
    QGuiApplication::setOrganizationName(QStringLiteral("Varnholt"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VARNHOLT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("varnholt"));
    registerFeedbackDefaults();
    registerSortingDefaults();
    AppModel model;

    QQmlApplicationEngine engine;
    if (!loadWindows(engine))
        return 1;
    return QGuiApplication::exec();
}

} // namespace VarnholtApp
