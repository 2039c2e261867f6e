import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// A project in the sidebar: its colour, its name, where it is when it can't be reached, and its
// slot's key. The whole row takes clicks: a double click edits the project, a right click asks
// for its menu, and a drag moves it up or down the list.
ItemDelegate {
    id: row

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    required property int index
    required property string projectID
    required property string name
    required property color projectColor
    required property int slot
    required property string status
    required property bool statusIsDrive
    required property real rowOpacity
    required property bool isPinned

    Accessible.name: name

    readonly property bool dragging: dragger.active
    // Where the row's middle is now, in the list's coordinates, while it is dragged.
    readonly property real dragCentre: y + height / 2 + dragger.activeTranslation.y

    signal editRequested
    signal menuRequested(point position)

    width: ListView.view ? ListView.view.width : implicitWidth
    // A status wraps rather than losing its end: the row grows with it.
    implicitHeight: status !== "" ? Math.max(44, implicitContentHeight + 10) : 30
    leftInset: 8
    rightInset: 8
    leftPadding: 18
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    // Tab reaches the row; Return edits the project, the menu key (or Shift+F10) opens its menu.
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: row.editRequested()
    Keys.onEnterPressed: row.editRequested()
    Keys.onMenuPressed: row.menuRequested(Qt.point(row.leftPadding, row.height))
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
            row.menuRequested(Qt.point(row.leftPadding, row.height));
            event.accepted = true;
        }
    }
    // How far the row has come in or gone out, for the list's transitions; they animate this
    // rather than the opacity, which would lose its dimming for good.
    property real presence: 1

    // A dragged row is lifted whole over the others; only its content stays dimmed.
    opacity: (dragging ? 1 : rowOpacity) * presence
    z: dragging ? 2 : 0

    transform: Translate {
        y: row.dragging ? dragger.activeTranslation.y : 0
    }

    background: Rectangle {
        radius: 6
        color: row.dragging ? Theme.window
                            : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, row.hovered ? 0.05 : 0)
        border.width: row.dragging ? 1 : 0
        border.color: Theme.hairline

        FocusRing {
            shown: row.visualFocus
            cornerRadius: 6
        }
    }

    contentItem: RowLayout {
        opacity: row.dragging ? row.rowOpacity : 1
        spacing: 8

        Rectangle {
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            Layout.leftMargin: 3
            Layout.rightMargin: 3
            radius: 5
            color: row.projectColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Label {
                objectName: "projectName"
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RowLayout {
                objectName: "statusLine"
                Layout.fillWidth: true
                visible: row.status !== ""
                spacing: 3

                SymbolImage {
                    visible: row.statusIsDrive
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    name: "externaldrive.badge.exclamationmark"
                    size: 12
                    color: Theme.secondaryText
                }
                Label {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    text: row.status
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.calloutPointSize
                    color: Theme.secondaryText
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
        KeyCap {
            objectName: "slotKeyCap"
            visible: row.slot > 0
            label: String(row.slot)
            prominent: false
        }
    }

    TapHandler {
        onDoubleTapped: row.editRequested()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.menuRequested(eventPoint.position)
    }
    DragHandler {
        id: dragger

        target: null
        xAxis.enabled: false
    }
}
