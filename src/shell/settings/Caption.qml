import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The small dimmed text that explains the control above it; red when it reports a problem.
Label {
    property bool isProblem: false

    objectName: "caption"
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Theme.calloutPointSize
    color: isProblem ? Theme.destructive : Theme.secondaryText
}
