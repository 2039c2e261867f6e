import QtQuick
import QtQuick.Controls

// A keyboard key cap. A plain stand-in until the design palette's key caps replace it.
Label {
    property string label
    property bool prominent: false

    text: label
    textFormat: Text.PlainText
    font.pointSize: Theme.calloutPointSize
    leftPadding: 4
    rightPadding: 4
    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: Theme.hairline
    }
}
