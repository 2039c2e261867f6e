import QtQuick
import Varnholt.Core

// A pretend card of the practice deck: the kind's symbol over a wash of its tint, the name, where
// it came from and its size, a badge on a duplicate, and a chip naming where a suggested card goes.
Item {
    id: face

    property string name
    property string kind: "other"
    property string origin
    property string size
    property bool isDuplicate: false
    property bool showsSuggestion: false
    // The suggested subfolder's label; empty for the project folder itself.
    property string suggestion
    property string projectName
    property int colorIndex: 0

    readonly property color tint: Theme.kindTint(kind)
    readonly property color projectColor: Theme.projectColor(colorIndex)

    // The shadow, drawn as two soft layers under the card.
    Rectangle {
        x: 2
        y: 8
        width: face.width - 4
        height: face.height
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.08)
    }
    Rectangle {
        x: 4
        y: 5
        width: face.width - 8
        height: face.height
        radius: 19
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    Rectangle {
        id: card

        anchors.fill: parent
        radius: 18
        color: Theme.cardFill
        clip: true

        Item {
            id: artwork

            width: parent.width
            height: parent.height - caption.height

            Rectangle {
                anchors.fill: parent
                color: Theme.withAlpha(face.tint, 0.16)
            }
            Rectangle {
                // The glow from the top edge.
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.withAlpha(face.tint, 0.38) }
                    GradientStop { position: 0.9; color: Theme.withAlpha(face.tint, 0) }
                }
            }
            SymbolImage {
                anchors.centerIn: parent
                name: DesignColors.kindSymbol(face.kind)
                size: 64
                color: face.tint
            }
            Rectangle {
                visible: face.isDuplicate
                x: 12
                y: 12
                width: badgeRow.implicitWidth + 18
                height: badgeRow.implicitHeight + 10
                radius: height / 2
                color: Theme.withAlpha(Theme.orange, 0.9)

                Row {
                    id: badgeRow

                    anchors.centerIn: parent
                    spacing: 4

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "square.on.square"
                        size: 11
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Duplicate"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
            }
        }

        Column {
            id: caption

            anchors.bottom: parent.bottom
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            leftPadding: 14
            rightPadding: 14
            spacing: 6

            Text {
                width: caption.width - 28
                text: face.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Row {
                spacing: 6

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "globe"
                    size: 11
                    color: Theme.tertiaryText
                }
                Text {
                    text: face.origin
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                }
                Text {
                    text: "·"
                    font.pixelSize: Theme.captionSize
                    color: Theme.tertiaryText
                }
                Text {
                    text: face.size
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                }
            }
            Rectangle {
                objectName: "suggestionChip"
                visible: face.showsSuggestion
                width: chipRow.implicitWidth + 18
                height: chipRow.implicitHeight + 10
                radius: height / 2
                color: Theme.withAlpha(face.projectColor, 0.2)

                Row {
                    id: chipRow

                    anchors.centerIn: parent
                    spacing: 6

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: face.projectColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: face.projectName
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: face.suggestion !== ""
                        name: "arrow.right"
                        size: 9
                        color: Theme.tertiaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: face.suggestion !== ""
                        text: face.suggestion
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionSize
                        color: Theme.text
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
}
