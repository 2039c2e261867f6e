import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The strip along the bottom: how much is left and how far the sitting has come on the left,
// the controls for the current card or selection on the right, ending with the Trash.
Item {
    id: bar

    required property TriageModel triageModel
    required property TriageScreen screen
    required property FrameStore frames
    property string hoveredAnchor

    readonly property int cardsLeft: screen.cardCount
    readonly property int filesLeft: triageModel.fileCount
    readonly property int handled: triageModel.handledCount
    readonly property real progress: handled + filesLeft >= 1 ? handled / (handled + filesLeft) : 0
    readonly property bool onARoll: triageModel.streak >= 3
    readonly property bool trashTargeted: hoveredAnchor === "trash"

    // Where the window leaves the bar too little room, it gives way so that the buttons never
    // cover the status: first the progress track narrows, down to 60 points, then the buttons drop
    // their key caps (the keys still work), then the track narrows on, down to 24.
    property real trackWidth: 140
    property bool compact: false

    implicitHeight: Math.max(status.implicitHeight, controls.implicitHeight) + 28

    function fit() {
        const shown = buttons.children;
        let caps = 0;
        for (let index = 0; index < shown.length; ++index) {
            if (shown[index].visible && shown[index]["capRoom"] !== undefined)
                caps += shown[index]["capRoom"];
        }
        const controlsFull = controls.implicitWidth + (compact ? caps : 0);
        const statusRest = status.implicitWidth - track.width;
        const room = width - 20 - 14 - 20;
        compact = statusRest + 60 + controlsFull > room;
        for (let index = 0; index < shown.length; ++index) {
            if (shown[index]["capRoom"] !== undefined)
                shown[index]["showsKey"] = !compact;
        }
        trackWidth = Math.max(24, Math.min(140, room - statusRest - controlsFull + (compact ? caps : 0)));
    }
    onWidthChanged: fit()

    Row {
        id: status

        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        onImplicitWidthChanged: bar.fit()

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: bar.screen.sourceSymbol
            size: 14
            color: Theme.secondaryText
        }
        RollingCount {
            id: leftText

            objectName: "cardsLeft"
            anchors.verticalCenter: parent.verticalCenter
            value: bar.cardsLeft
            suffix: " left"
            countsDown: false
            font.pixelSize: Theme.calloutSize
            color: Theme.text

            HoverHandler {
                id: leftHover
            }
            ToolTip.visible: leftHover.hovered
            ToolTip.text: bar.filesLeft + " files"
            ToolTip.delay: 600
        }
        ProgressTrack {
            id: track

            objectName: "progressTrack"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.trackWidth
            height: 6
            value: bar.progress

            Behavior on value {
                SpringMotion { response: 0.45; damping: 0.7 }
            }
        }
        Text {
            objectName: "selectedCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.triageModel.isGrid
            text: bar.triageModel.selection.length + " selected"
            // Read out as it changes: what Delete or a digit will act on.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
        }
        Row {
            id: streakBadge

            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            visible: scale > 0.01
            scale: bar.onARoll ? 1 : 0.001
            opacity: bar.onARoll ? 1 : 0

            Behavior on scale {
                SpringMotion { response: 0.3; damping: 0.7 }
            }
            Behavior on opacity {
                NumberAnimation { duration: 200 }
            }

            SymbolImage {
                id: flame

                anchors.verticalCenter: parent.verticalCenter
                name: "flame"
                size: 14
                color: Theme.designAccent

                SymbolBounce {
                    id: flameBounce

                    target: flame
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "On a roll ×" + bar.triageModel.streak
                font.pixelSize: Theme.calloutSize
                font.weight: Font.Medium
                color: Theme.designAccent
            }
        }
    }

    Connections {
        target: bar.triageModel

        function onStreakChanged() {
            if (bar.onARoll)
                flameBounce.play();
        }
    }

    AdaptiveGlassContainer {
        id: controls

        objectName: "barControls"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        onImplicitWidthChanged: bar.fit()

        Row {
            id: buttons

            spacing: 8

            move: Transition {
                enabled: !Theme.reduceMotion
                NumberAnimation { property: "x"; duration: Spring.duration(0.3, 0.7); easing: Spring.easing(0.3, 0.7) }
            }

            BarButton {
                objectName: "gridButton"
                symbol: bar.triageModel.isGrid ? "rectangle.stack" : "square.grid.2x2"
                text: bar.triageModel.isGrid ? "Deck" : "Grid"
                key: "G"
                onClicked: bar.triageModel.toggleGrid()
            }
            BarButton {
                objectName: "splitButton"
                visible: bar.triageModel.canSplit
                symbol: "square.stack.3d.up.slash"
                text: "Split"
                key: "U"
                onClicked: bar.triageModel.splitTargets()
            }
            BarButton {
                objectName: "skipButton"
                enabled: !bar.triageModel.isGrid
                text: "Skip"
                key: "S"
                onClicked: bar.triageModel.skip()
            }
            BarButton {
                objectName: "undoButton"
                help: "Undo"
                symbol: "arrow.uturn.backward"
                key: "Ctrl+Z"
                onClicked: bar.triageModel.undo()
            }
            BarButton {
                objectName: "previewButton"
                help: "Preview"
                symbol: "eye"
                key: "space"
                onClicked: bar.triageModel.togglePreview()
            }
            BarButton {
                id: trashButton

                objectName: "trashButton"
                help: "Move to Trash"
                symbol: bar.trashTargeted ? "trash.fill" : "trash"
                key: "⌫"
                tone: bar.trashTargeted ? Theme.destructive : Theme.text
                scale: bar.trashTargeted ? 1.15 : 1
                transformOrigin: Item.Center
                onClicked: bar.triageModel.trash()

                Behavior on scale {
                    SpringMotion { response: 0.3; damping: 0.6 }
                }

                // One wiggle for every card that lands in the Trash.
                readonly property int landed: bar.triageModel.trashBumps
                onLandedChanged: wiggle.restart()

                SequentialAnimation {
                    id: wiggle

                    NumberAnimation { target: trashButton; property: "rotation"; to: -12; duration: 80; easing.type: Easing.OutQuad }
                    NumberAnimation { target: trashButton; property: "rotation"; to: 9; duration: 100; easing.type: Easing.InOutQuad }
                    NumberAnimation {
                        target: trashButton
                        property: "rotation"
                        to: 0
                        duration: Math.max(250, Spring.duration(0.5, 0.7))
                        easing: Spring.easing(0.5, 0.7)
                    }
                }

                Component.onCompleted: bar.frames.report("trash", trashButton)
            }
        }
    }

    component BarButton: AdaptiveButton {
        id: barButton

        property string symbol
        property string key
        // What an icon-only button does, for a screen reader.
        property string help
        property color tone: Theme.text
        property bool showsKey: true
        // What the key cap takes up, which the bar saves when it drops the caps.
        readonly property real capRoom: keyCap.implicitWidth + 6

        focusPolicy: Qt.TabFocus
        Accessible.name: text !== "" ? text : help
        contentItem: Row {
            spacing: 6

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: barButton.symbol !== ""
                name: barButton.symbol
                size: 14
                color: barButton.tone
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: barButton.text !== ""
                text: barButton.text
                font.pixelSize: Theme.calloutSize
                color: barButton.tone
            }
            KeyCap {
                id: keyCap

                anchors.verticalCenter: parent.verticalCenter
                visible: barButton.showsKey
                label: barButton.key
            }
        }
    }
}
