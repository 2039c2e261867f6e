pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The last page: three pretend cards to sort with the real keys. Nothing on disk moves and nothing
// is recorded; each visit starts a fresh deck.
FocusScope {
    id: page

    property OnboardingModel model
    property bool appeared: false
    readonly property PracticeDeck deck: page.model ? page.model.newPracticeDeck(page) : null
    readonly property bool finished: page.deck !== null && page.deck.isFinished
    readonly property color projectColor: Theme.projectColor(page.deck ? page.deck.colorIndex : 0)

    Keys.onPressed: event => {
        if (!page.deck || event.isAutoRepeat)
            return;
        if (page.deck.handleKey(event.key, event.modifiers, event.text)) {
            event.accepted = true;
            return;
        }
        // Once the deck is done, Return is Start Sorting's.
        if (page.finished && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            event.accepted = true;
            page.model.finish();
        }
    }

    // The front card's wobble after a wrong key: one double shake per nudge.
    property real shake: 0
    property int seenNudges: 0
    property int seenTrashBumps: 0
    property int seenHintPulses: 0
    property int seenConfetti: 0
    property point confettiOrigin: Qt.point(0, 0)

    NumberAnimation {
        id: shaking

        target: page
        property: "shake"
        from: 0
        to: 1
        duration: 360
    }

    Connections {
        target: page.deck

        function onChanged() {
            const deck = page.deck;
            if (deck.nudges !== page.seenNudges) {
                page.seenNudges = deck.nudges;
                if (!Theme.reduceMotion)
                    shaking.restart();
            }
            if (deck.trashBump !== page.seenTrashBumps) {
                page.seenTrashBumps = deck.trashBump;
                if (!Theme.reduceMotion)
                    trashBounce.restart();
            }
            if (deck.confetti !== page.seenConfetti) {
                page.seenConfetti = deck.confetti;
                const frame = practiceFrames.frameOf("deck");
                if (frame !== undefined)
                    page.confettiOrigin = Qt.point(frame.x + frame.width / 2, frame.y + frame.height / 2);
            }
            if (deck.hintPulse !== page.seenHintPulses) {
                page.seenHintPulses = deck.hintPulse;
                if (!Theme.reduceMotion)
                    pulse.restart();
            }
        }
    }

    // Where the cards fly between, in this page's coordinates.
    FrameStore {
        id: practiceFrames

        objectName: "practiceFrames"
        space: page
    }
    // The slot's own fan store; nothing lands in the practice slot's fan.
    FrameStore {
        id: slotFrames

        space: page
    }

    Column {
        id: content

        anchors.centerIn: parent
        spacing: 22
        // The page is taller than the smallest window: there it shrinks to fit.
        scale: Math.min(1, (page.height - 12) / implicitHeight)

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared

            StepHeader {
                objectName: "practiceHeader"
                title: page.finished ? "You’re a natural" : "Try a few practice cards"
                detail: page.finished ? "That’s the whole trick. Your folders are waiting."
                                      : "These are pretend, so nothing on your computer moves. Use the keys, or click along."
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.08

            Item {
                implicitWidth: Math.max(slotRow.implicitWidth, 600)
                implicitHeight: 64

                Row {
                    id: slotRow

                    anchors.centerIn: parent
                    spacing: 12

                    SlotView {
                        id: slot

                        objectName: "practiceSlot"
                        anchors.verticalCenter: parent.verticalCenter
                        number: 1
                        name: page.deck ? page.deck.projectName : ""
                        colorIndex: page.deck ? page.deck.colorIndex : 0
                        count: page.deck ? page.deck.filed : 0
                        isPending: page.deck !== null && page.deck.isPending
                        bump: page.deck ? page.deck.slotBump : 0
                        frames: slotFrames
                        Accessible.role: Accessible.Button
                        Accessible.name: "1 " + slot.name
                        Accessible.onPressAction: page.pressSlot()

                        MouseArea {
                            anchors.fill: parent
                            onClicked: page.pressSlot()
                        }
                        Component.onCompleted: practiceFrames.report("slot", slot)
                    }

                    Row {
                        id: picker

                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        visible: page.deck !== null && page.deck.isPending
                        opacity: visible ? 1 : 0

                        Behavior on opacity {
                            NumberAnimation { duration: 200 }
                        }

                        Repeater {
                            model: page.deck ? page.deck.subfolders : null

                            AdaptiveButton {
                                id: tile

                                required property int index
                                required property string roleID
                                required property string key
                                required property string label

                                objectName: "subfolderTile"
                                prominent: page.deck !== null && page.deck.suggestedRoleID === tile.roleID
                                tint: page.projectColor
                                topPadding: 7
                                bottomPadding: 7
                                text: tile.label
                                Accessible.name: tile.key + " " + tile.label
                                onClicked: {
                                    page.deck.fileInto(tile.roleID);
                                    page.forceActiveFocus();
                                }

                                contentItem: Row {
                                    spacing: 6

                                    KeyCap {
                                        anchors.verticalCenter: parent.verticalCenter
                                        label: tile.key
                                        prominent: true
                                        tinted: tile.prominent
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: tile.label
                                        textFormat: Text.PlainText
                                        font: tile.font
                                        color: tile.prominent ? "white" : Theme.text
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.14

            Row {
                spacing: 56

                Item {
                    width: 64
                    height: 320
                }

                Item {
                    id: deckArea

                    objectName: "practiceDeck"
                    width: 250
                    height: 320

                    Item {
                        id: deckFrame

                        anchors.centerIn: parent
                        width: 250
                        height: 300
                        Component.onCompleted: practiceFrames.report("deck", deckFrame)

                        SymbolImage {
                            id: sparkles

                            anchors.centerIn: parent
                            name: "sparkles"
                            size: 64
                            color: page.projectColor
                            opacity: page.finished ? 1 : 0
                            scale: page.finished ? 1 : 0.4
                            Accessible.ignored: true

                            Behavior on opacity {
                                NumberAnimation { duration: 250 }
                            }
                            Behavior on scale {
                                SpringMotion { response: 0.45; damping: 0.8 }
                            }
                        }

                        Repeater {
                            model: page.deck ? page.deck.cards : null

                            Item {
                                id: card

                                required property int index
                                required property string name
                                required property string kind
                                required property string origin
                                required property string size
                                required property bool isDuplicate
                                required property bool isSuggested
                                required property string suggestion
                                readonly property bool odd: index % 2 === 1

                                width: 250
                                height: 300
                                z: -index
                                x: (index === 0 ? 9 * Math.sin(4 * Math.PI * page.shake) : odd ? -6 * index : 6 * index)
                                y: -12 * index
                                rotation: index === 0 ? 0 : odd ? -4 : 5
                                scale: 1 - 0.04 * index
                                Accessible.role: Accessible.StaticText
                                Accessible.name: card.name
                                Accessible.ignored: card.index !== 0

                                Behavior on y {
                                    SpringMotion { response: 0.42; damping: 0.7 }
                                }
                                Behavior on rotation {
                                    SpringMotion { response: 0.42; damping: 0.7 }
                                }
                                Behavior on scale {
                                    SpringMotion { response: 0.42; damping: 0.7 }
                                }

                                PracticeCardFace {
                                    anchors.fill: parent
                                    name: card.name
                                    kind: card.kind
                                    origin: card.origin
                                    size: card.size
                                    isDuplicate: card.isDuplicate
                                    showsSuggestion: card.isSuggested
                                    suggestion: card.suggestion
                                    projectName: page.deck ? page.deck.projectName : ""
                                    colorIndex: page.deck ? page.deck.colorIndex : 0
                                }
                                Rectangle {
                                    // Cards further back are a little darker.
                                    anchors.fill: parent
                                    radius: 18
                                    color: "black"
                                    opacity: 0.04 * card.index
                                }
                            }
                        }
                    }
                }

                AbstractButton {
                    id: trash

                    // A screen reader presses as a click does.
                    Accessible.onPressAction: if (enabled) clicked()
                    objectName: "practiceTrash"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 64
                    enabled: !page.finished
                    opacity: page.finished ? 0.4 : 1
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Move to Trash"
                    ToolTip.visible: hovered
                    ToolTip.text: "Move to Trash"
                    ToolTip.delay: 800
                    onClicked: {
                        page.deck.toss();
                        page.forceActiveFocus();
                    }
                    Component.onCompleted: practiceFrames.report("trash", trash)

                    background: GlassSurface {
                        radius: 32
                        interactive: true
                        border.width: trash.visualFocus ? 2 : 1
                        border.color: trash.visualFocus ? Theme.accent : Theme.hairline
                    }
                    contentItem: Item {
                        SymbolImage {
                            id: trashSymbol

                            anchors.centerIn: parent
                            name: page.deck && page.deck.trashBump > 0 ? "trash.fill" : "trash"
                            size: 24
                            color: Theme.secondaryText
                        }
                    }

                    SequentialAnimation {
                        id: trashBounce

                        NumberAnimation { target: trash; property: "scale"; to: 1.22; duration: 120; easing.type: Easing.OutQuad }
                        NumberAnimation { target: trash; property: "scale"; to: 0.94; duration: 140; easing.type: Easing.InOutQuad }
                        SpringMotion { target: trash; property: "scale"; to: 1; response: 0.5; damping: 0.55 }
                    }
                }
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.2

            Item {
                id: legendRow

                implicitWidth: Math.max(legend.implicitWidth, 1)
                implicitHeight: 30

                PracticeLegend {
                    id: legend

                    objectName: "practiceLegend"
                    anchors.centerIn: parent
                    deck: page.deck
                    onCapClicked: page.forceActiveFocus()
                }

                SequentialAnimation {
                    id: pulse

                    NumberAnimation { target: legend; property: "scale"; to: 1.08; duration: 120; easing.type: Easing.OutQuad }
                    SpringMotion { target: legend; property: "scale"; to: 1; response: 0.5; damping: 0.55 }
                }
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.23

            SoundCard {
                deck: page.deck
                onChosen: page.forceActiveFocus()
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.26

            StepFooter {
                onBack: page.model.back()

                AbstractButton {
                    id: skipButton

                    // A screen reader presses as a click does.
                    Accessible.onPressAction: if (enabled) clicked()
                    objectName: "skipPracticeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !page.finished
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Skip Practice"
                    onClicked: page.model.finish()

                    contentItem: Text {
                        text: "Skip Practice"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize
                        font.underline: skipButton.visualFocus
                        color: skipButton.hovered ? Theme.text : Theme.secondaryText
                    }
                }
                AdaptiveButton {
                    objectName: "startSortingButton"
                    prominent: true
                    enabled: page.finished
                    text: "Start Sorting"
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 7
                    bottomPadding: 7
                    font.pixelSize: Theme.bodySize
                    onClicked: page.model.finish()
                }
            }
        }
    }

    // The card in the air, over everything.
    PracticeFlightView {
        objectName: "practiceFlight"
        anchors.fill: parent
        deck: page.deck
        frames: practiceFrames
        cardWidth: 250 * content.scale
        cardHeight: 300 * content.scale
    }

    ConfettiBurst {
        anchors.fill: parent
        trigger: page.deck ? page.deck.confetti : 0
        origin: page.confettiOrigin
        colors: page.deck ? page.deck.confettiColors : []
    }

    function pressSlot() {
        if (page.deck && !page.finished)
            page.deck.pressProjectDigit();
        page.forceActiveFocus();
    }

    Component.onCompleted: page.appeared = true
}
