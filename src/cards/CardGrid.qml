pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// Every card of the source in a scrolling grid, built as cells scroll into view. Clicks select
// (Shift for a range, Ctrl to add one), a group or batch opens its files beside its cell, a double
// click previews, and a click on empty space clears the selection. Its own state: the open card
// (`expandedID`).
Item {
    id: grid

    required property TriageModel triageModel
    required property FrameStore frames
    // The URL of the card whose files are open; empty when none is.
    property string expandedID: ""

    // A click in the grid: the triage screen takes keyboard focus so that keys act on the grid.
    signal focusRequested()

    // The arrow keys move the selection from the card last clicked or moved to, to its neighbour
    // (with Shift, the selection grows to it); with nothing selected, the first selects that card.
    // True when the key was one.
    function moveSelection(key, modifiers) {
        const moves = {
            [Qt.Key_Left]: () => view.moveCurrentIndexLeft(),
            [Qt.Key_Right]: () => view.moveCurrentIndexRight(),
            [Qt.Key_Up]: () => view.moveCurrentIndexUp(),
            [Qt.Key_Down]: () => view.moveCurrentIndexDown()
        };
        if (!(key in moves) || (modifiers & ~(Qt.ShiftModifier | Qt.KeypadModifier)) !== 0)
            return false;
        if (view.count === 0)
            return true;
        if (view.currentIndex < 0)
            view.currentIndex = 0;
        else if (grid.triageModel.selection.length > 0)
            moves[key]();
        view.positionViewAtIndex(view.currentIndex, GridView.Contain);
        const cell = view.itemAtIndex(view.currentIndex);
        if (cell) {
            if (!(modifiers & Qt.ShiftModifier))
                grid.triageModel.clearSelection();
            grid.triageModel.extendSelection(cell.url, (modifiers & Qt.ShiftModifier) !== 0);
        }
        return true;
    }

    readonly property gridColumns layout: CardFaces.gridLayout(width)
    readonly property real cellHeight: sizing.implicitHeight

    // A cell as tall as any gets (with its "Show files" row): the height of every row.
    GridCell {
        id: sizing

        visible: false
        canExpand: true
    }

    GridView {
        id: view

        anchors.fill: parent
        model: grid.triageModel ? grid.triageModel.queue : null
        cellWidth: grid.layout.columnWidth + 14
        cellHeight: grid.cellHeight + 14
        leftMargin: grid.layout.leftInset
        topMargin: 20
        // 20 under the last row: a row's 14 of spacing below it are part of its cells.
        bottomMargin: 20 - 14
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        // A screen reader reads the cards as a list whose items say whether they are selected:
        // what Delete or a digit acts on.
        Accessible.role: Accessible.List
        Accessible.name: "Cards"
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        displaced: Transition {
            SpringMotion {
                properties: "x,y"
                response: 0.35
                damping: 0.8
            }
        }
        move: Transition {
            SpringMotion {
                properties: "x,y"
                response: 0.35
                damping: 0.8
            }
        }

        // Empty space around the cells: a click there clears the selection.
        MouseArea {
            parent: view.contentItem
            x: -view.leftMargin
            y: -view.topMargin
            z: -1
            width: view.width
            height: Math.max(view.height, view.contentHeight + view.topMargin + view.bottomMargin)
            onClicked: {
                grid.focusRequested();
                grid.triageModel.clearSelection();
            }
        }

        delegate: Item {
            id: slot

            required property int index
            required property string url
            required property string title
            required property int fileCount
            required property bool isBatch
            required property bool isDuplicate
            required property bool isSelected
            required property bool isReturning
            required property bool isChecking
            required property int companionCount
            required property var suggestion

            readonly property bool hasCompanions: companionCount > 0
            readonly property cardFace info: {
                title;
                fileCount;
                isDuplicate;
                return CardFaces.card(grid.triageModel, url);
            }

            width: view.cellWidth
            height: view.cellHeight
            Accessible.role: Accessible.ListItem
            Accessible.name: title
            Accessible.selectable: true
            Accessible.selected: isSelected

            function clicked(mouse, clicks) {
                grid.focusRequested();
                view.currentIndex = index;
                if (mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)) {
                    grid.triageModel.extendSelection(url, (mouse.modifiers & Qt.ShiftModifier) !== 0);
                    return;
                }
                if (hasCompanions) {
                    open();
                    return;
                }
                if (clicks > 1)
                    grid.triageModel.openPreview(url);
                else
                    grid.triageModel.extendSelection(url, false);
            }

            function open() {
                grid.triageModel.clearSelection();
                grid.triageModel.extendSelection(url, false);
                grid.expandedID = url;
            }

            MouseArea {
                anchors.fill: cell
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        menu.popup();
                    else
                        slot.clicked(mouse, 1);
                }
                onDoubleClicked: mouse => {
                    if (mouse.button === Qt.LeftButton)
                        slot.clicked(mouse, 2);
                }
            }

            GridCell {
                id: cell

                width: grid.layout.columnWidth
                y: Math.max(0, (grid.cellHeight - implicitHeight) / 2)
                height: implicitHeight
                card: slot.info
                isSelected: slot.isSelected
                suggestion: slot.suggestion
                canExpand: slot.hasCompanions
                opacity: slot.isReturning ? 0 : 1
                onExpandRequested: slot.open()

                Component.onCompleted: grid.frames.report("cell:" + slot.url, cell)
            }

            Loader {
                x: cell.x + (cell.width - width) / 2
                y: cell.y + 14
                active: slot.isChecking
                sourceComponent: CheckingBadge {
                    compact: true
                }
            }

            // Notes where the cell stood, so a card filed from here flies from the right place.
            GridView.onRemove: grid.frames.report("cell:" + slot.url, cell)

            CardMenu {
                id: menu

                // A selected cell speaks for the whole selection.
                readonly property bool forSelection: slot.isSelected
                entries: forSelection && grid.triageModel.selection.length > 1 ? ["reveal"] : ["reveal", "preview"]
                onChosen: entry => {
                    if (entry === "preview")
                        grid.triageModel.openPreview(slot.url);
                    else if (forSelection)
                        grid.triageModel.revealInFinder();
                    else
                        grid.triageModel.revealCard(slot.url);
                }
            }

            Popup {
                id: contents

                parent: cell
                x: cell.width + 10
                y: (cell.height - height) / 2
                width: 380
                height: 460
                padding: 0
                margins: 12
                // The keyboard stays with the screen, whose key map splits the open card on U and
                // closes it on Escape.
                closePolicy: Popup.CloseOnPressOutside
                background: null

                ClusterContentsView {
                    anchors.fill: parent
                    card: slot.info
                    // Listed while open, again whenever the card changes.
                    members: contents.visible && slot.info.isValid ? CardFaces.members(grid.triageModel, slot.url) : null
                    onCollapseRequested: contents.close()
                    onPreviewRequested: url => CardFaces.previewFile(grid.triageModel, slot.url, url)
                    onRevealRequested: url => CardFaces.revealFile(grid.triageModel, slot.url, url)
                    onSplitRequested: {
                        grid.triageModel.splitCard(slot.url);
                        grid.expandedID = "";
                    }
                }

                onClosed: if (grid.expandedID === slot.url) grid.expandedID = ""
            }

            readonly property bool expanded: grid.expandedID === url
            onExpandedChanged: expanded ? contents.open() : contents.close()
            Component.onCompleted: if (expanded) contents.open()
            onHasCompanionsChanged: if (!hasCompanions && expanded) grid.expandedID = ""
        }
    }

    // The deck's place while the grid is shown: cards brought back fly to it.
    DeckAnchor {
        anchors.centerIn: parent
        frames: grid.frames
    }
}
