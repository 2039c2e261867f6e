import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Varnholt.Core

// One folder the first run offers to sort: a click switches it on or off; switched on, it says
// how many files wait in it, or that it can't be read, with a retry. A screen reader hears a
// check box, checked while the folder is on.
T.CheckBox {
    id: tile

    // A screen reader presses and toggles as a click does.
    Accessible.onPressAction: if (enabled) { toggle(); toggled(); clicked(); }
    Accessible.onToggleAction: if (enabled) { toggle(); toggled(); clicked(); }
    property string name
    property string shownPath
    property string symbol
    property bool isOn: false
    property int count: -1
    property bool isLooking: false
    property string problem
    signal retry

    readonly property string status: {
        if (!isOn)
            return "Tap to sort";
        if (problem !== "")
            return "Can’t look inside · Retry";
        if (count < 0)
            return "Looking…";
        if (count === 0)
            return "Already tidy";
        return count + " waiting";
    }

    implicitWidth: 168
    implicitHeight: 156
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    scale: isOn ? 1.03 : hovered ? 1.01 : 1
    // The folder's state decides; a click only asks for the change.
    checked: isOn
    onToggled: checked = Qt.binding(() => tile.isOn)
    Accessible.name: name
    Accessible.description: status
    ToolTip.visible: hovered && shownPath !== ""
    ToolTip.text: shownPath
    ToolTip.delay: 800

    Behavior on scale {
        SpringMotion { response: 0.35; damping: 0.6 }
    }

    background: GlassSurface {
        radius: 20
        interactive: true
        tint: tile.isOn ? Theme.withAlpha(Theme.accent, 0.3) : "transparent"
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? Theme.accent : Theme.hairline
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 28
            spacing: 10

            Item {
                width: parent.width
                height: 40

                SymbolImage {
                    id: symbolImage

                    anchors.centerIn: parent
                    name: tile.symbol
                    size: 34
                    color: tile.isOn ? Theme.accent : Theme.secondaryText
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item {
                width: parent.width
                height: 20

                Row {
                    anchors.centerIn: parent
                    visible: !retryButton.visible
                    spacing: 6

                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tile.isOn && tile.problem === "" && tile.count < 0
                        running: visible
                        implicitWidth: 14
                        implicitHeight: 14
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "folderStatus"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.status
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.calloutSize
                        color: Theme.secondaryText
                    }
                }
                AbstractButton {
                    id: retryButton

                    // A screen reader presses as a click does.
                    Accessible.onPressAction: if (enabled) clicked()
                    objectName: "retryButton"
                    anchors.centerIn: parent
                    visible: tile.isOn && tile.problem !== ""
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: tile.status
                    onClicked: tile.retry()

                    contentItem: Text {
                        text: tile.status
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.calloutSize
                        font.underline: retryButton.hovered || retryButton.visualFocus
                        color: Theme.designAccent
                    }
                }
            }
        }

        SymbolImage {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: -4
            name: "checkmark.circle.fill"
            size: 20
            color: Theme.accent
            opacity: tile.isOn ? 1 : 0
            scale: tile.isOn ? 1 : 0.3
            Accessible.ignored: true

            // The check is cut out of the disc: white shows through it.
            Rectangle {
                z: -1
                anchors.centerIn: parent
                width: parent.width * 0.6
                height: width
                radius: width / 2
                color: "white"
            }

            Behavior on opacity {
                NumberAnimation { duration: 180 }
            }
            Behavior on scale {
                SpringMotion { response: 0.35; damping: 0.6 }
            }
        }
    }

    SymbolBounce {
        id: bounce

        target: symbolImage
    }

    onIsOnChanged: bounce.play()
}
