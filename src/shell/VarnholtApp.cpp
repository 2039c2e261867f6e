#include "shell/VarnholtApp.h"

#include "app/AppModel.h"
#include "model/AppState.h"
#include "motion/Feedback.h"
#include "offload/OffloadModel.h"
#include "platform/Display.h"
#include "platform/GraphicsWarmUp.h"
#include "platform/KeyRepeats.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"
#include "platform/QuitSignals.h"
#include "shell/AccessibleTeardown.h"
#include "shell/DisabledControls.h"
#include "shell/LaunchDecision.h"
#include "shell/Scenes.h"
#include "shell/SingleInstance.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include <malloc.h>

namespace VarnholtApp {

namespace {

// Nothing can be saved or moved without the home folder: the person learns why the program
// doesn't start, on the terminal and, with a display, in a window.
void reportUnusableHome(const QString& folder, const QString& reason)
{
    const QByteArray line = (QStringLiteral("Varnholt: couldn't use the folder ") + displayText(folder)
        + QStringLiteral(": ") + reason + u'\n')
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (!drawsOnADisplay())
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Varnholt"),
        QStringLiteral("Varnholt can’t use its folder %1: %2.").arg(displayText(folder), reason));
}

} // namespace

void tuneMemory()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int run(int argc, char** argv)
{
    tuneMemory();
    // Widgets for the tray icon; the windows are Qt Quick.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt"));
    QApplication::setOrganizationName(QStringLiteral("Varnholt"));
    QApplication::setApplicationVersion(QStringLiteral(VARNHOLT_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("varnholt"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/varnholt.svg")));
    registerFeedbackDefaults();
    registerSortingDefaults();
    // A held key acts once, however the display server reports its repeats.
    KeyRepeatFilter keyRepeats;
    application.installEventFilter(&keyRepeats);
    // A screen reader hears a disabled control as disabled, and nothing of views taken apart.
    DisabledControls::install();
    AccessibleTeardown::install();

    // Before the model reads or writes anything in the home folder.
    SingleInstance instance(homeFolder());
    if (!instance.claim()) {
        if (!instance.homeProblem())
            return 0; // the running instance shows itself
        reportUnusableHome(homeFolder(), *instance.homeProblem());
        return 1;
    }

    // While the model is made and the views are read.
    GraphicsWarmUp graphics;

    AppModel model(std::nullopt);
    // What an offload killed part-way left unfinished is completed, in the background.
    OffloadModel::of(model).completeInterruptedOffloads();
    QQmlApplicationEngine engine;
    Scenes scenes(engine, Preferences::shared(), &QSystemTrayIcon::isSystemTrayAvailable);
    if (!scenes.load([&graphics] { graphics.finish(); }))
        return 1;
    QObject::connect(&instance, &SingleInstance::showRequested, &scenes, &Scenes::raiseMainWindow);
    // The login item starts the program at login; a session manager restarting it as well would
    // open the window where a quiet start was meant.
    QObject::connect(&application, &QGuiApplication::saveStateRequest,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    quitOnTerminationSignals();
    scenes.launch(launch::isAutostart(QApplication::arguments()));

    const int status = QApplication::exec();
    // However the loop ended, moves in flight are finished and recorded before the process ends.
    scenes.closeAll();
    QCoro::waitFor(model.sources().untilSortingIdle());
    // From here the hidden views are only taken apart, and a screen reader is told nothing more.
    // Asked about a control in the middle of its destruction (hidden as its parent goes), Qt Quick
    // Controls answer from the parts of it already destroyed, and the program crashes.
    QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    return status;
}

} // namespace VarnholtApp
