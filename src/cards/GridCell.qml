import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// One card in the grid: its picture, one caption line and, for a group or batch, a button that
// shows its files. Selection tints the cell, rings it in the accent colour, badges it with a
// check and shrinks it a little. The cell only draws; the grid handles clicks.
Item {
    id: cell

    // The card as CardFaces describes it.
    property cardFace card
    property bool isSelected: false
    // {projectID, projectName, colorIndex, roleID, roleLabel}, or undefined.
    property var suggestion
    property bool canExpand: false

    signal expandRequested()

    readonly property bool isBatch: card.isBatch
    readonly property int companionCount: card.companionCount
    readonly property bool hasSuggestion: suggestion !== undefined && suggestion !== null

    implicitWidth: 180
    implicitHeight: content.implicitHeight + 16
    scale: isSelected ? 0.97 : 1

    Behavior on scale {
        SpringMotion { response: 0.25; damping: 0.7 }
    }

    StackedEdges {
        anchors.fill: parent
        count: cell.isBatch ? 0 : cell.companionCount
        corner: 14
        spread: 0.6
    }

    CardSurface {
        anchors.fill: parent
        radius: 14
        color: cell.isSelected ? Theme.blend(Theme.cardFill, Theme.accent, 0.14) : Theme.cardFill
        edgeColor: Theme.separator
        edge: !cell.isSelected
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
        opacity: cell.isSelected ? 1 : 0

        Behavior on opacity {
            SpringMotion { response: 0.25; damping: 0.7 }
        }
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 120

            Loader {
                anchors.fill: parent
                active: cell.isBatch
                // Qt 6.4's Loader cannot create components bound to this file, so what it loads
                // reads the file's ids unchecked.
                // qmllint disable unqualified
                sourceComponent: ContactSheet {
                    card: cell.card
                    compact: true
                    radius: 10
                }
                // qmllint enable unqualified
            }
            ThumbnailView {
                anchors.fill: parent
                visible: !cell.isBatch
                url: !cell.isBatch ? cell.card.url : ""
                kind: cell.card.kind
                side: 220
                radius: 10
            }
            // A video scrubs under the pointer, as the front card does.
            Loader {
                anchors.fill: parent
                active: cell.card.liveFace === LiveFaces.Scrubber
                // qmllint disable unqualified
                sourceComponent: VideoScrubber {
                    url: cell.card.url
                    radius: 10
                }
                // qmllint enable unqualified
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Rectangle {
                visible: cell.hasSuggestion
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: cell.hasSuggestion ? Theme.projectColor(cell.suggestion.colorIndex) : "transparent"
            }
            SymbolImage {
                visible: !cell.hasSuggestion && cell.card.isDuplicate
                name: "square.on.square"
                size: 12
                color: Theme.orange
            }
            Label {
                Layout.fillWidth: true
                text: cell.card.title
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pointSize: Theme.captionPointSize

                HoverHandler { id: titleHover }
                ToolTip.visible: titleHover.hovered
                ToolTip.delay: 800
                // Every member's name is listed only while the tooltip is up.
                ToolTip.text: !titleHover.hovered ? "" : cell.isBatch ? cell.card.membersTooltip() : cell.card.name
            }
            Row {
                visible: !cell.isBatch && cell.companionCount > 0
                spacing: 3

                Label {
                    text: "+" + cell.companionCount
                    color: Theme.secondaryText
                    font.pointSize: Theme.captionPointSize
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "square.stack.3d.up.fill"
                    size: 11
                    color: Theme.secondaryText
                }

                HoverHandler { id: companionsHover }
                ToolTip.visible: companionsHover.hovered
                ToolTip.delay: 800
                ToolTip.text: companionsHover.hovered ? cell.card.companionsTooltip() : ""
            }
        }

        ExpandButton {
            visible: cell.canExpand
            count: cell.card.memberCount
            pointSize: Theme.captionPointSize
            onClicked: cell.expandRequested()
        }
    }

    // The check badge in the top trailing corner.
    Rectangle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 20
        height: 20
        radius: 10
        color: Theme.accent
        border.width: 1.5
        border.color: "white"
        opacity: cell.isSelected ? 1 : 0
        scale: cell.isSelected ? 1 : 0.00001

        Behavior on opacity {
            SpringMotion { response: 0.25; damping: 0.7 }
        }
        Behavior on scale {
            SpringMotion { response: 0.25; damping: 0.7 }
        }

        SymbolImage {
            anchors.centerIn: parent
            name: "checkmark"
            size: 12
            color: "white"
        }
    }
}
