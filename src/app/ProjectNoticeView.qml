import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The banner after a folder drop: the notice with "Edit" and "Undo" where they apply. It removes
// its notice by itself after a few seconds unless the pointer rests on it.
Control {
    id: view

    readonly property ProjectNoticeBanner banner: ProjectNoticeBanner { }

    leftPadding: 16
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.pointSize: Theme.calloutPointSize

    HoverHandler {
        onHoveredChanged: view.banner.isHovering = hovered
    }

    background: Rectangle {
        radius: height / 2
        color: view.banner.isProblem ? Theme.blend(Theme.material, Theme.problem, 0.3) : Theme.material
        border.width: 0.5
        border.color: Theme.hairline
    }

    // The widest the banner may grow; the text is cut in the middle beyond it.
    property real maximumWidth: 100000

    contentItem: Row {
        spacing: 10

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: view.banner.symbol
        }
        Label {
            readonly property real room: view.maximumWidth - view.leftPadding - view.rightPadding
                - (edit.visible ? edit.implicitWidth + 10 : 0) - (undo.visible ? undo.implicitWidth + 10 : 0)

            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, room))
            text: view.banner.text
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Button {
            id: edit

            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            anchors.verticalCenter: parent.verticalCenter
            visible: view.banner.canEdit
            flat: true
            leftPadding: 6
            rightPadding: 6
            text: "Edit"
            onClicked: view.banner.edit()
        }
        Button {
            id: undo

            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            anchors.verticalCenter: parent.verticalCenter
            visible: view.banner.canUndo
            flat: true
            leftPadding: 6
            rightPadding: 6
            onClicked: view.banner.undo()
            contentItem: Row {
                spacing: 4

                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Undo"
                }
                KeyCap {
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Ctrl+Z"
                    prominent: false
                }
            }
        }
    }
}
