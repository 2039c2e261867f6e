import QtQuick
import QtQuick.Controls
import Varnholt.Core

// Says on a card that one of its files is being compared with the file of the same name where it
// was filed, or waits for an answer about it: the card takes no other filing meanwhile.
Rectangle {
    id: badge

    property bool compact: false

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Theme.blend(Theme.cardFill, Theme.orange, 0.16)
    border.width: 0.75
    border.color: Theme.withAlpha(Theme.orange, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 6

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder.badge.questionmark"
            size: 14
            color: Theme.designAccent
            Accessible.ignored: true
        }
        Label {
            id: label

            anchors.verticalCenter: parent.verticalCenter
            text: badge.compact ? "Comparing…" : "Comparing with the file already there…"
            color: Theme.designAccent
            font.pointSize: Theme.calloutPointSize
            Accessible.ignored: true
        }
    }
}
