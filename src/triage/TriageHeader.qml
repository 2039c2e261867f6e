pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The source's name and what is waiting in it, with the screen's tools: how arrivals are batched,
// Refresh (Ctrl+R) and Show in File Manager.
Item {
    id: header

    required property TriageModel triageModel
    required property TriageScreen screen

    implicitHeight: Math.max(titles.implicitHeight, tools.implicitHeight)

    Column {
        id: titles

        anchors.left: parent.left
        anchors.right: tools.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            width: parent.width
            text: header.triageModel.sourceName
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
            elide: Text.ElideMiddle
            font.pixelSize: Theme.title3Size
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "subtitle"
            text: header.screen.subtitle
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
        }
    }

    Row {
        id: tools

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Tool {
            id: batches

            symbol: header.screen.batching === "off" ? "square.stack.3d.down.right" : "square.stack.3d.down.right.fill"
            text: "Batches"
            help: "Batch files that arrived together, so they're sorted in one go"
            onClicked: batchMenu.popup(batches, 0, batches.height)

            Menu {
                id: batchMenu

                MenuItem {
                    enabled: false
                    text: "Batch Downloads"
                }
                Repeater {
                    model: [["Arrived Together", "sitting"], ["By Website", "website"], ["Off", "off"]]

                    MenuItem {
                        required property var modelData

                        text: modelData[0]
                        checkable: true
                        checked: header.screen.batching === modelData[1]
                        onTriggered: header.screen.batching = modelData[1]
                    }
                }
            }
        }
        Tool {
            symbol: "arrow.clockwise"
            help: "Refresh (Ctrl+R)"
            onClicked: header.screen.rescan()
        }
        Tool {
            symbol: "folder"
            help: "Show in File Manager"
            onClicked: header.screen.revealSource()
        }
    }

    component Tool: ToolButton {
        id: tool

        // A screen reader presses as a click does.
        Accessible.onPressAction: if (enabled) clicked()
        property string symbol
        property string help

        focusPolicy: Qt.TabFocus
        font.pixelSize: Theme.calloutSize
        Accessible.name: text !== "" ? text : help

        FocusRing {
            shown: tool.visualFocus
            cornerRadius: 4
        }
        ToolTip.visible: hovered && help !== ""
        ToolTip.text: help
        ToolTip.delay: 700
        contentItem: Row {
            spacing: 6

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: tool.symbol
                size: 16
                color: Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: tool.text !== ""
                text: tool.text
                font: tool.font
                color: Theme.text
            }
        }
    }
}
