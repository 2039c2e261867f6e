import QtQuick
import QtQuick.Controls

// The editor sheet's content. A placeholder until the project editor replaces it.
Pane {
    implicitWidth: 520
    implicitHeight: 360
}
