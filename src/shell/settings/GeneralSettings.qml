import QtQuick
import QtQuick.Layouts
import Varnholt.Core

// The General tab: the tray icon, opening at login and, in a build with an updater, updates.
SettingsPane {
    id: general

    // The login item as the desktop has it: read when the pane is made, after each change and
    // whenever its window becomes active again.
    property int login: LoginItem.currentState()
    property string loginProblem: ""

    SettingsSection {
        title: "Menu bar"

        SettingsToggle {
            objectName: "showInMenuBarToggle"
            first: true
            text: "Show new downloads in the menu bar"
            checked: SettingsKeys.showInMenuBar
            onToggled: SettingsKeys.showInMenuBar = checked
            caption: "Counts files that arrived since you last looked, and keeps Varnholt running when its window is closed."
        }
    }

    SettingsSection {
        title: "Login"

        SettingsToggle {
            objectName: "loginToggle"
            first: true
            text: "Open at login"
            checked: general.login !== LoginItem.Off
            onToggled: {
                general.loginProblem = LoginItem.change(checked);
                general.login = LoginItem.currentState();
                // A refused change leaves the switch where the desktop still has it.
                checked = Qt.binding(() => general.login !== LoginItem.Off);
            }
            caption: {
                if (general.loginProblem !== "")
                    return "Couldn't change Login Items: " + general.loginProblem;
                return SettingsKeys.showInMenuBar ? "Starts quietly in the menu bar, ready to count new downloads."
                                                  : "Opens the Varnholt window when you log in.";
            }
            captionIsProblem: general.loginProblem !== ""
        }
    }

    Loader {
        Layout.fillWidth: true
        active: AppModel.updates !== null
        visible: active
        sourceComponent: UpdatesSettingsSection {
            updates: AppModel.updates
        }
    }

    // Coming back from the desktop's own settings activates the program, and with it this window.
    Connections {
        target: general.Window.window

        function onActiveChanged() {
            if (general.Window.active)
                general.login = LoginItem.currentState();
        }
    }
}
