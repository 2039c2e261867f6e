import QtQuick

// A named symbol ("tray.2", "folder.badge.plus"…). A stand-in that draws nothing until the
// symbol map replaces it.
Item {
    property string name
    property real size: 16

    visible: false
}
