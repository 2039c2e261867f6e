import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The settings panes. A placeholder until the General, Sorting and Feel tabs replace it; it holds
// the updates section so that a build with an updater reaches it.
Pane {
    padding: 20

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        Loader {
            Layout.fillWidth: true
            active: AppModel.updates !== null
            sourceComponent: UpdatesSettingsSection {
                updates: AppModel.updates
            }
        }
    }
}
