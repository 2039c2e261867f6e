import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The face of one card: its picture (a thumbnail, or a contact sheet for a batch), its title and,
// on the front card, the details: what the file is, how large, where it came from and when, the
// files that travel with it, and a chip that says where Return sends it. The same face, plainer,
// stands behind the front card and flies with filed cards.
Item {
    id: face

    // The card as CardFaces describes it.
    property cardFace card
    property bool compact: false
    // {projectID, projectName, colorIndex, roleID, roleLabel}, or undefined.
    property var suggestion
    // Replaces the subfolder in the chip: the subfolders a batch or group would go to.
    property var roleNames
    property bool showsDetails: false
    // A video or model moves over the picture while the details show, unless the face is only
    // drawn once into a picture (a thrown card's paper), where the still picture stands for it.
    property bool live: true
    property bool showsName: true
    property bool decorated: true
    property bool teachesSplit: false
    property bool canExpand: false
    property bool canReveal: false
    // The card is being dragged: no tooltip follows it around.
    property bool isHeld: false

    signal expandRequested()
    signal revealRequested()

    readonly property bool isHovered: hover.hovered
    readonly property bool isBatch: card.isBatch
    readonly property int companionCount: card.companionCount
    readonly property real radius: compact ? 14 : 24
    readonly property real padding: compact ? 8 : 14
    readonly property real rowSpacing: compact ? 6 : 12
    readonly property real pictureRadius: compact ? 6 : 16

    StackedEdges {
        anchors.fill: parent
        count: face.decorated ? face.companionCount : 0
        corner: face.radius
        spread: face.compact ? 0.6 : 1
    }

    CardSurface {
        anchors.fill: parent
        anchors.margins: -shadowPadding
        radius: face.radius
        color: Theme.cardFill
        edgeColor: Theme.separator
        shadowOpacity: face.decorated ? 0.14 : 0
        shadowRadius: face.compact ? 6 : 22
        shadowOffsetY: face.compact ? 3 : 10
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: face.padding
        spacing: face.rowSpacing

        Item {
            id: picture

            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                active: face.isBatch
                // Qt 6.4's Loader cannot create components bound to this file, so what it loads
                // reads the file's ids unchecked.
                // qmllint disable unqualified
                sourceComponent: ContactSheet {
                    card: face.card
                    compact: face.compact
                    radius: face.pictureRadius

                    id: sheet

                    // A button where it opens the batch: Tab reaches it and Space or Return opens it.
                    Accessible.role: face.canExpand ? Accessible.Button : Accessible.Graphic
                    Accessible.name: face.card.memberCount + " files"
                    Accessible.onPressAction: if (face.canExpand) face.expandRequested()
                    activeFocusOnTab: face.canExpand
                    Keys.onSpacePressed: face.expandRequested()
                    Keys.onReturnPressed: event => {
                        if (!event.isAutoRepeat)
                            face.expandRequested();
                    }
                    Keys.onEnterPressed: event => {
                        if (!event.isAutoRepeat)
                            face.expandRequested();
                    }

                    FocusRing {
                        shown: sheet.activeFocus
                        cornerRadius: face.pictureRadius
                    }

                    HoverHandler { id: sheetHover }
                    // Its own tooltip, not the shared one, so that a count changed by a rescan
                    // shows at once.
                    ToolTip {
                        visible: sheetHover.hovered && !face.isHeld
                        delay: 800
                        text: "Show " + face.card.memberCount + " files"
                    }
                }
                // qmllint enable unqualified
            }

            ThumbnailView {
                anchors.fill: parent
                visible: !face.isBatch
                url: !face.isBatch ? face.card.url : ""
                kind: face.card.kind
                side: face.compact ? 220 : 560
                radius: face.pictureRadius
            }

            // A video scrubbed under the pointer, over the picture, while the details show.
            LiveFace {
                anchors.fill: parent
                active: face.live && face.showsDetails && !face.isBatch
                card: face.card
                radius: face.pictureRadius
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            opacity: face.showsName ? 1 : 0

            Label {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: face.card.title
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pointSize: face.compact ? Theme.calloutPointSize : Theme.title3PointSize
                font.weight: face.compact ? Font.Medium : Font.DemiBold
            }

            RevealButton {
                visible: face.canReveal
                opacity: !face.isBatch || face.isHovered ? 1 : 0
                onClicked: face.revealRequested()

                Behavior on opacity {
                    NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: face.showsDetails && face.card.isValid
            visible: active
            sourceComponent: details
        }
    }

    HoverHandler {
        id: hover
    }

    // qmllint disable unqualified
    Component {
        id: details

        ColumnLayout {
            spacing: face.rowSpacing

            // A batch: where and when it arrived, and how large it is.
            RowLayout {
                visible: face.isBatch
                Layout.fillWidth: true
                spacing: 6

                Label {
                    Layout.fillWidth: true
                    text: face.card.summary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.secondaryText
                    font.pointSize: Theme.calloutPointSize
                }
                KeyCap {
                    visible: face.teachesSplit
                    label: "U"
                }
                Label {
                    visible: face.teachesSplit
                    text: "split"
                    color: Theme.secondaryText
                    font.pointSize: Theme.calloutPointSize
                }
            }

            // A file or group: kind, size, origin and age.
            RowLayout {
                visible: !face.isBatch
                Layout.fillWidth: true
                spacing: 12

                Row {
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: face.card.kindSymbol
                        size: 13
                        color: face.card.kindTint
                    }
                    Label {
                        text: face.card.kindName
                        color: Theme.secondaryText
                        font.pointSize: Theme.captionPointSize
                    }
                }
                Label {
                    visible: face.card.sizeText !== ""
                    text: face.card.sizeText
                    color: Theme.secondaryText
                    font.pointSize: Theme.captionPointSize
                }
                // The domain gives way first when the line is short of room.
                RowLayout {
                    visible: face.card.domain !== ""
                    spacing: 4
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    SymbolImage {
                        name: "globe"
                        size: 12
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: face.card.domain
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.secondaryText
                        font.pointSize: Theme.captionPointSize
                    }
                }
                Item { Layout.fillWidth: true }
                Label {
                    visible: text !== ""
                    text: arrival.text
                    color: Theme.secondaryText
                    font.pointSize: Theme.captionPointSize

                    RelativeDate {
                        id: arrival

                        date: face.card.addedDate
                        // Follows the clock only while it can be read: not in a hidden window.
                        active: face.showsDetails && Theme.canBeSeen(face.visible, face.Window.visibility)
                    }
                }
            }

            // The files that travel with a group's head.
            RowLayout {
                visible: !face.isBatch && face.companionCount > 0
                Layout.fillWidth: true
                spacing: 8

                SymbolImage {
                    name: "square.stack.3d.up.fill"
                    size: 14
                    color: Theme.accent
                }
                Label {
                    Layout.fillWidth: true
                    text: face.card.companionsText
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Theme.secondaryText
                    font.pointSize: Theme.calloutPointSize
                }
                KeyCap {
                    label: "U"
                }
                Label {
                    text: "split"
                    color: Theme.secondaryText
                    font.pointSize: Theme.calloutPointSize
                }
            }

            ExpandButton {
                visible: !face.isBatch && face.canExpand
                count: face.card.memberCount
                onClicked: face.expandRequested()
            }

            SuggestionChip {
                Layout.fillWidth: true
                visible: face.card.isDuplicate || face.suggestion !== undefined && face.suggestion !== null
                duplicateName: face.card.isDuplicate ? face.card.duplicateName : ""
                suggestion: face.suggestion
                roleNames: face.roleNames
            }
        }
    }
    // qmllint enable unqualified
}
