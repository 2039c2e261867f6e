import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Varnholt.Core

// The sorting screen of one source: the slots, the deck (or the grid, the empty state, the
// unreadable-folder state), the subfolder picker or the key hints, the bottom bar, and over them
// the toast, the flights, the confetti, the preview and the name-clash sheet. Every key press
// goes through the screen's key map; keys it uses are claimed before the menus see them.
//
// The whole item is the "triage" coordinate space: the frame store maps every anchor into it.
FocusScope {
    id: triageRoot

    required property TriageModel triageModel
    // The anchor under a dragged card ("slot:<id>" or "trash"); the card drag sets it.
    property string hoveredAnchor
    readonly property alias screen: triageScreen
    readonly property alias frames: frameStore
    // The grid while it is shown, which takes the arrow keys the key map leaves.
    property CardGrid grid: null

    objectName: "triageView"
    focus: true
    // What a screen reader says when the screen takes the keyboard.
    Accessible.role: Accessible.Pane
    Accessible.name: triageModel ? "Sorting " + triageModel.sourceName : ""

    TriageScreen {
        id: triageScreen

        model: triageRoot.triageModel
        // Looking means the window has the keyboard and is on screen: a window closed to the tray
        // or minimised can stay the active one.
        isWindowActive: triageRoot.Window.active && triageRoot.Window.visibility !== Window.Hidden
            && triageRoot.Window.visibility !== Window.Minimized
    }

    FrameStore {
        id: frameStore

        space: triageRoot
    }

    Keys.onShortcutOverride: event => {
        event.accepted = triageScreen.claimsKey(event.key, event.modifiers, event.text);
    }
    // Return and Enter belong to a button that has the keyboard (Tab reaches them), which the
    // style presses on Space alone; with the keyboard on the screen itself, they file the card.
    function pressesFocusedButton(event) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return false;
        const focused = triageRoot.Window.activeFocusItem;
        if (!(focused instanceof T.AbstractButton) || !triageRoot.holds(focused))
            return false;
        if (!event.isAutoRepeat && focused.enabled) {
            if (focused.checkable) {
                focused.toggle();
                focused.toggled();
            }
            focused.clicked();
        }
        return true;
    }

    function holds(item) {
        for (let inside = item; inside !== null; inside = inside.parent) {
            if (inside === triageRoot)
                return true;
        }
        return false;
    }

    Keys.onPressed: event => {
        if (pressesFocusedButton(event)) {
            event.accepted = true;
            return;
        }
        if (grid !== null && !triageScreen.claimsKey(event.key, event.modifiers, event.text)
            && grid.moveSelection(event.key, event.modifiers)) {
            event.accepted = true;
            return;
        }
        // A held key acts once.
        if (event.isAutoRepeat)
            event.accepted = triageScreen.claimsKey(event.key, event.modifiers, event.text);
        else
            event.accepted = triageScreen.handleKey(event.key, event.modifiers, event.text);
    }

    // Any click in the screen gives it the keyboard back.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: {
            if (pressed)
                triageRoot.forceActiveFocus();
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: triageScreen.rescan()
    }

    // The screen's views exist only while there is a model to show: the root view may drop the
    // model (its source removed, another one selected) just before it drops this screen.
    Loader {
        objectName: "screenContent"
        anchors.fill: parent
        active: triageRoot.triageModel !== null
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads
        // reads the file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                color: Theme.window
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                TriageHeader {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 14
                    Layout.topMargin: 12
                    triageModel: triageRoot.triageModel
                    screen: triageRoot.screen
                }

                SlotBar {
                    id: slotBar

                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 26
                    triageModel: triageRoot.triageModel
                    screen: triageRoot.screen
                    frames: triageRoot.frames
                    hoveredAnchor: triageRoot.hoveredAnchor
                }

                // The deck, the grid or what stands in their place, chosen by `state`; the rest of
                // the screen reads nothing from them but the "deck" and "cell:" frames.
                Item {
                    id: deckArea

                    objectName: "deckArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    readonly property string state: {
                        if (triageRoot.triageModel.scanError !== "")
                            return "unavailable";
                        if (triageRoot.triageModel.isLoading)
                            return "loading";
                        if (triageScreen.cardCount === 0)
                            return "empty";
                        return triageRoot.triageModel.isGrid ? "grid" : "deck";
                    }

                    // The deck's place in the states without a deck, so flights to and from it still
                    // have a target.
                    Item {
                        id: deckAnchor

                        anchors.centerIn: parent
                        width: 380
                        height: 460
                        visible: deckArea.state !== "deck"

                        // The deck's own report wins while it is shown; this one takes over again
                        // when the deck goes.
                        onVisibleChanged: {
                            if (visible)
                                frameStore.report("deck", deckAnchor);
                        }
                        Component.onCompleted: frameStore.report("deck", deckAnchor)
                    }

                    Loader {
                        id: deckContent

                        anchors.fill: parent
                        sourceComponent: {
                            switch (deckArea.state) {
                            case "unavailable":
                                return unavailableState;
                            case "loading":
                                return loadingState;
                            case "empty":
                                return emptyState;
                            case "grid":
                                return gridView;
                            default:
                                return deckView;
                            }
                        }
                    }
                }

                // The subfolder picker while a project is pending, else the key hints.
                Item {
                    id: pickerRow

                    Layout.fillWidth: true
                    Layout.preferredHeight: 44

                    readonly property bool picking: triageScreen.pendingProject.id !== ""
                    // The picker keeps showing the last pending project while it fades out.
                    property pendingProject shownProject
                    readonly property bool hinting: !picking && triageRoot.triageModel.scanError === "" && triageScreen.cardCount > 0

                    RolePicker {
                        id: rolePicker

                        objectName: "rolePicker"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: (parent.height - height) / 2 + (pickerRow.picking || Theme.reduceMotion ? 0 : 24)
                        opacity: pickerRow.picking ? 1 : 0
                        visible: opacity > 0
                        project: pickerRow.shownProject
                        onPicked: roleID => triageScreen.pickRole(roleID)

                        Behavior on y {
                            SpringMotion { response: 0.3; damping: 0.75 }
                        }
                        Behavior on opacity {
                            SpringMotion { response: 0.3; damping: 0.75 }
                        }
                    }

                    Connections {
                        target: triageScreen

                        function onPendingProjectChanged() {
                            if (pickerRow.picking)
                                pickerRow.shownProject = triageScreen.pendingProject;
                        }
                    }

                    HintRow {
                        objectName: "hintRow"
                        anchors.centerIn: parent
                        opacity: pickerRow.hinting ? 1 : 0
                        visible: opacity > 0
                        nextKey: triageScreen.nextActionKey
                        nextText: triageScreen.nextActionText

                        Behavior on opacity {
                            SpringMotion { response: 0.3; damping: 0.75 }
                        }
                    }
                }

                TriageBottomBar {
                    Layout.fillWidth: true
                    visible: triageRoot.triageModel.scanError === ""
                    triageModel: triageRoot.triageModel
                    screen: triageRoot.screen
                    frames: triageRoot.frames
                    hoveredAnchor: triageRoot.hoveredAnchor

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.hairline
                    }
                }
            }

            ToastHost {
                anchors.fill: parent
                triageModel: triageRoot.triageModel
            }

            // The cards in flight, over everything but the confetti, the preview and the sheet;
            // each reports its landing to the model.
            FlightLayer {
                objectName: "flightLayer"
                anchors.fill: parent
                triageModel: triageRoot.triageModel
                frames: triageRoot.frames
            }

            ConfettiBurst {
                objectName: "confetti"
                anchors.fill: parent
                trigger: triageRoot.triageModel.clearedCount
                colors: triageScreen.slotColors
                origin: {
                    // Read when the burst fires; the deck's rectangle is not observable.
                    triageRoot.triageModel.clearedCount;
                    const deck = frameStore.frameOf("deck");
                    // Before the deck's place is known, from the middle of the screen.
                    return deck ? Qt.point(deck.x + deck.width / 2, deck.y + deck.height / 2)
                                : Qt.point(width / 2, height / 2);
                }
            }

            PreviewOverlay {
                anchors.fill: parent
                triageModel: triageRoot.triageModel
            }

            ConflictSheet {
                id: conflictSheet

                details: triageScreen.conflictDetails
                visible: triageScreen.conflictDetails.id !== undefined // qmllint disable type
                onChosen: choice => triageScreen.resolveConflict(choice)
                onKeyPressed: event => {
                    event.accepted = triageScreen.handleConflictKey(event.key, event.modifiers, event.text,
                                                                    event.isAutoRepeat);
                }
                onOpened: triageScreen.conflictSheetAppeared(triageRoot.Window.window, details.id)
                onClosed: triageRoot.forceActiveFocus()
            }

            FolderChooser {
                id: folderChooser

                onAccepted: triageScreen.chooseSource(selectedFolder)
            }

            Connections {
                target: triageScreen

                function onEditorOpenChanged() {
                    if (!triageScreen.editorOpen)
                        triageRoot.forceActiveFocus();
                }
            }

            Component {
                id: unavailableState

                UnavailableFolder {
                    triageModel: triageRoot.triageModel
                    onChooseFolder: folderChooser.open()
                }
            }

            Component {
                id: loadingState

                Item {
                    id: loading

                    // Its spinner turns even while not running as long as it is visible: both
                    // follow whether the window can be seen.
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 64
                        height: 64
                        running: Theme.canBeSeen(loading.visible, loading.Window.visibility)
                        visible: running
                    }
                }
            }

            Component {
                id: emptyState

                Item {
                    id: emptyArea

                    readonly property var receipt: triageRoot.triageModel.receipt
                    readonly property bool hasReceipt: receipt !== undefined && receipt.filed + receipt.trashed > 0

                    // Blank while the last cards are still on their way, so the empty message
                    // does not flash up before the sitting's end.
                    EmptyState {
                        anchors.centerIn: parent
                        visible: !emptyArea.hasReceipt
                                 && !(triageRoot.triageModel.isBusy && triageRoot.triageModel.handledCount > 0)
                        triageModel: triageRoot.triageModel
                    }

                    // The receipt of the sitting that cleared the source; each sitting's receipt is
                    // a view of its own, so a new one prints from its first line.
                    Repeater {
                        model: emptyArea.hasReceipt ? [emptyArea.receipt.sitting] : []

                        ReceiptView {
                            objectName: "receipt"
                            anchors.horizontalCenter: emptyArea.horizontalCenter
                            y: Math.max(0, (emptyArea.height - height * scale) / 2)
                            transformOrigin: Item.Top
                            scale: Math.min(1, (emptyArea.height - 24) / height)
                            triageModel: triageRoot.triageModel
                            startsPrinted: emptyArea.receipt.printed
                        }
                    }
                }
            }

            // The deck and the grid share the open card with the screen, which closes it on
            // Escape and when the view switches.
            Component {
                id: deckView

                Item {
                    CardDeck {
                        id: cardDeck

                        objectName: "cardDeck"
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: -12
                        scale: Math.min(1, (parent.height - 40) / 504)
                        triageModel: triageRoot.triageModel
                        frames: triageRoot.frames

                        onExpandedIDChanged: triageScreen.expandedID = expandedID
                        onDragHoveredChanged: triageRoot.hoveredAnchor = dragHovered
                        Component.onDestruction: triageRoot.hoveredAnchor = ""
                    }

                    Binding {
                        target: cardDeck
                        property: "expandedID"
                        value: triageScreen.expandedID
                    }
                }
            }

            Component {
                id: gridView

                CardGrid {
                    id: cardGrid

                    objectName: "cardGrid"
                    triageModel: triageRoot.triageModel
                    frames: triageRoot.frames

                    onExpandedIDChanged: triageScreen.expandedID = expandedID
                    onFocusRequested: triageRoot.forceActiveFocus()
                    Component.onCompleted: triageRoot.grid = cardGrid
                    Component.onDestruction: {
                        if (triageRoot.grid === cardGrid)
                            triageRoot.grid = null;
                    }

                    Binding {
                        target: cardGrid
                        property: "expandedID"
                        value: triageScreen.expandedID
                    }
                }
            }
        }
        // qmllint enable unqualified
    }

    Component.onCompleted: {
        triageRoot.forceActiveFocus();
        triageScreen.start();
    }
}
