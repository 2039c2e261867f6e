/*
 * Links in two static QML plugins, then runs the application.
 */
#include "shell/VarnholtApp.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

int main(int argc, char** argv)
{
    return VarnholtApp::run(argc, argv);
}
