pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// A batch or group opened up: every file of the card with a small picture, its name, kind and
// size, each to be previewed or shown in the file manager, and a button that separates the card
// into single cards without moving any file.
Item {
    id: panel

    // The card as CardFaces describes it, and its files.
    property cardFace card
    property CardMemberList members
    // Whether the files can be shown in the file manager (their menu offers it).
    property bool canReveal: true

    signal collapseRequested()
    signal previewRequested(string url)
    signal revealRequested(string url)
    signal splitRequested()

    implicitWidth: 380
    implicitHeight: 460

    CardSurface {
        anchors.fill: parent
        radius: 24
        color: Theme.cardFill
        edgeColor: Theme.separator
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4

                Label {
                    text: panel.card.memberCount + " files"
                    font.pointSize: Theme.title3PointSize
                    font.weight: Font.DemiBold
                }
                Label {
                    id: title

                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    // Cut in the middle, so that a long name keeps its end and extension.
                    text: CardFaces.elideMiddle(panel.card.title, title.font, title.width, 2)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font.pointSize: Theme.captionPointSize
                }
            }
            ToolButton {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                Layout.alignment: Qt.AlignTop
                text: "Collapse"
                flat: true
                focusPolicy: Qt.TabFocus
                contentItem: Row {
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.up"
                        size: 12
                        color: Theme.text
                    }
                    Label {
                        text: "Collapse"
                    }
                }
                onClicked: panel.collapseRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        ListView {
            id: files

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: panel.members
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Item {
                id: row

                required property string url
                required property string name
                required property string kind
                required property string detail

                width: files.width
                implicitHeight: Math.max(48, texts.implicitHeight) + 12

                Accessible.role: Accessible.Button
                Accessible.name: "Preview " + row.name
                ToolTip.visible: rowArea.containsMouse
                ToolTip.delay: 800
                ToolTip.text: "Preview " + row.name

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Theme.quaternaryFill
                    opacity: rowArea.containsMouse ? 1 : 0
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 6
                    spacing: 10

                    ThumbnailView {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 48
                        url: row.url
                        kind: row.kind
                        side: 96
                        radius: 6
                    }
                    ColumnLayout {
                        id: texts

                        Layout.fillWidth: true
                        spacing: 3

                        Label {
                            id: nameLabel

                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            text: CardFaces.elideMiddle(row.name, nameLabel.font, nameLabel.width, 2)
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pointSize: Theme.calloutPointSize
                            font.weight: Font.Medium
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.detail
                            color: Theme.secondaryText
                            font.pointSize: Theme.captionPointSize
                        }
                    }
                    SymbolImage {
                        name: "eye"
                        size: 14
                        color: Theme.secondaryText
                    }
                }

                MouseArea {
                    id: rowArea

                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        // Right click and Control-click open the file's menu; a plain click previews.
                        if (mouse.button === Qt.RightButton || (mouse.modifiers & Qt.ControlModifier))
                            menu.popup()
                        else
                            panel.previewRequested(row.url)
                    }
                }

                CardMenu {
                    id: menu

                    entries: panel.canReveal ? ["preview", "reveal"] : ["preview"]
                    onChosen: entry => {
                        if (entry === "reveal")
                            panel.revealRequested(row.url)
                        else
                            panel.previewRequested(row.url)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: "Click a file to preview, Control-click for File Manager"
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.pointSize: Theme.captionPointSize
            }
            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                flat: true
                focusPolicy: Qt.TabFocus
                text: panel.card.isBatch ? "Split batch" : "Split group"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Separate into cards without moving any files (U)"
                onClicked: panel.splitRequested()
            }
        }
    }
}
