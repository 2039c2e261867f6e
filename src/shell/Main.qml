import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "main"
    title: "Varnholt"
    width: 1240
    height: 840
    minimumWidth: 1000
    minimumHeight: 680
    visible: true
}
