pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The row of project slots, numbered 1 to 9, then the new-project button while there is room.
// Clicking a slot presses it as its digit would; right-clicking offers the project's commands.
// Folders dragged onto the bar become projects.
Item {
    id: bar

    required property TriageModel triageModel
    required property TriageScreen screen
    required property FrameStore frames
    // The anchor under a dragged card ("slot:<id>", "trash"), or empty.
    property string hoveredAnchor
    property bool isDropTargeted: false

    // The widest a slot may be while they all fit: slots narrower than it keep their width and
    // the rest share what is left, down to 112 points; below that the bar scrolls sideways.
    property real slotCap: Infinity

    implicitHeight: row.implicitHeight

    function fitSlots() {
        const flexible = [];
        let fixed = 0;
        let shown = 0;
        for (let index = 0; index < row.children.length; ++index) {
            const child = row.children[index];
            if (!child.visible || child.implicitWidth <= 0 || child instanceof Repeater)
                continue;
            ++shown;
            if (child["flexible"] === true)
                flexible.push(child.implicitWidth);
            else
                fixed += child.implicitWidth;
        }
        let room = width - fixed - row.spacing * Math.max(0, shown - 1);
        flexible.sort((a, b) => a - b);
        for (let i = 0; i < flexible.length; ++i) {
            const share = room / (flexible.length - i);
            if (flexible[i] > share) {
                slotCap = Math.max(112, share);
                return;
            }
            room -= flexible[i];
        }
        slotCap = Infinity;
    }
    onWidthChanged: fitSlots()

    // Scrolls the bar at once, not animated, until the slot is whole in it: a card about to fly
    // there reads where the slot is now.
    function reveal(slot: Item) {
        if (!scroller.interactive)
            return;
        const start = slot.x;
        const end = slot.x + slot.width + 2 * scroller.overhang - scroller.width;
        const wanted = Math.min(Math.max(scroller.contentX, end), start);
        scroller.contentX = Math.max(0, Math.min(wanted, scroller.contentWidth - scroller.width));
    }

    function slotOf(projectID: string): Item {
        for (let index = 0; index < row.children.length; ++index) {
            const child = row.children[index];
            if (child["projectID"] === projectID)
                return child;
        }
        return null;
    }

    Connections {
        target: bar.screen

        function onSlotChosen(projectID: string) {
            const slot = bar.slotOf(projectID);
            if (slot)
                bar.reveal(slot);
        }
    }

    // The slots stay put while they fit; the overhang around them (the fans above, a slot grown
    // while targeted) is inside the scrolled area, so scrolling cuts off only the sides.
    Flickable {
        id: scroller

        readonly property real overhang: 16

        objectName: "slotScroller"
        anchors.fill: parent
        anchors.margins: -overhang
        contentWidth: row.width + 2 * overhang
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width + 0.5
        clip: interactive

        ScrollBar.horizontal: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Accessible.name: "Scroll the slots"
        }

        // A mouse wheel turns up and down, and the bar only goes sideways: either way moves it,
        // by a few lines' worth a notch, or as far as a touchpad's fingers went.
        WheelHandler {
            target: null
            enabled: scroller.interactive
            onWheel: event => {
                const pixels = Math.abs(event.pixelDelta.x) > Math.abs(event.pixelDelta.y)
                    ? event.pixelDelta.x : event.pixelDelta.y;
                const angle = Math.abs(event.angleDelta.x) > Math.abs(event.angleDelta.y)
                    ? event.angleDelta.x : event.angleDelta.y;
                const step = pixels !== 0 ? pixels : angle / 120 * 3 * 20;
                const end = Math.max(0, scroller.contentWidth - scroller.width);
                scroller.contentX = Math.max(0, Math.min(scroller.contentX - step, end));
            }
        }
    }

    // The slots, in the scrolled area.
    Row {
        id: row

        parent: scroller.contentItem
        x: scroller.overhang
        y: scroller.overhang
        spacing: 10

        add: Transition {
            enabled: !Theme.reduceMotion
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { property: "scale"; from: 0.6; to: 1; duration: Spring.duration(0.35, 0.7); easing: Spring.easing(0.35, 0.7) }
        }
        move: Transition {
            enabled: !Theme.reduceMotion
            NumberAnimation { property: "x"; duration: Spring.duration(0.3, 0.75); easing: Spring.easing(0.3, 0.75) }
        }

        Repeater {
            model: bar.screen.slotProjects
            onItemRemoved: bar.fitSlots()

            Item {
                id: place

                required property string projectID
                required property int number
                required property string name
                required property int colorIndex
                required property string missingDrive
                required property bool isOffloading
                required property int count
                required property int bump
                required property list<string> recentKinds
                required property list<string> recentPictures
                readonly property string anchor: "slot:" + projectID
                readonly property bool flexible: true
                readonly property bool isPending: bar.triageModel.pendingProjectID === projectID

                objectName: "slot" + number
                implicitWidth: slotView.implicitWidth
                implicitHeight: slotView.implicitHeight
                width: Math.min(implicitWidth, bar.slotCap)
                onImplicitWidthChanged: bar.fitSlots()
                onVisibleChanged: bar.fitSlots()
                Accessible.role: Accessible.Button
                Accessible.name: place.number + " " + place.name
                Accessible.onPressAction: bar.screen.pressSlot(place.projectID)
                // Tab reaches the slot: Space or Return presses it as its digit does, the menu key
                // (or Shift+F10) opens its menu.
                activeFocusOnTab: true
                // The slot being chosen, by key or by the keyboard's focus, is shown whole.
                onActiveFocusChanged: {
                    if (activeFocus)
                        bar.reveal(place);
                }
                onIsPendingChanged: {
                    if (isPending)
                        bar.reveal(place);
                }
                Keys.onSpacePressed: bar.screen.pressSlot(place.projectID)
                Keys.onReturnPressed: event => {
                    if (!event.isAutoRepeat)
                        bar.screen.pressSlot(place.projectID);
                }
                Keys.onEnterPressed: event => {
                    if (!event.isAutoRepeat)
                        bar.screen.pressSlot(place.projectID);
                }
                Keys.onMenuPressed: menu.popup(place, 0, place.height)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
                        menu.popup(place, 0, place.height);
                        event.accepted = true;
                    }
                }

                SlotView {
                    id: slotView

                    anchors.fill: parent
                    number: place.number
                    projectID: place.projectID
                    name: place.name
                    colorIndex: place.colorIndex
                    missingDrive: place.missingDrive
                    isOffloading: place.isOffloading
                    count: place.count
                    recentKinds: place.recentKinds
                    recentPictures: place.recentPictures
                    isPending: place.isPending
                    isTargeted: bar.hoveredAnchor === place.anchor
                    breathes: bar.screen.breathingProjectID === place.projectID
                    bump: place.bump
                    frames: bar.frames

                    FocusRing {
                        shown: place.activeFocus
                        cornerRadius: 16
                    }
                }

                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: bar.screen.pressSlot(place.projectID)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: menu.popup()
                }

                Menu {
                    id: menu

                    MenuItem {
                        text: "Edit project…"
                        onTriggered: bar.screen.editProject(place.projectID)
                    }
                    MenuItem {
                        text: "Show in File Manager"
                        onTriggered: bar.screen.revealProject(place.projectID)
                    }
                    MenuItem {
                        text: "Unpin from slots"
                        onTriggered: bar.screen.unpinProject(place.projectID)
                    }
                }

                Component.onCompleted: {
                    bar.frames.report(anchor, place);
                    bar.fitSlots();
                }
            }
        }

        DropSlot {
            visible: bar.isDropTargeted
            color: Theme.projectColor(bar.screen.nextColorIndex)
            height: 62
            onVisibleChanged: bar.fitSlots()
        }

        NewSlotButton {
            readonly property bool flexible: true

            objectName: "newSlotButton"
            visible: !bar.isDropTargeted && bar.screen.slotCount < 9
            width: Math.min(implicitWidth, bar.slotCap)
            title: bar.screen.slotCount > 0 ? "New project" : "Create your first project"
            onClicked: bar.screen.beginNewProject()
            onVisibleChanged: bar.fitSlots()
            onImplicitWidthChanged: bar.fitSlots()
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.isDropTargeted && bar.screen.slotCount === 0
            text: "or drop a folder here"
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            bar.isDropTargeted = drag.hasUrls;
        }
        onExited: bar.isDropTargeted = false
        onDropped: drop => {
            bar.isDropTargeted = false;
            bar.screen.makeProjects(drop.urls);
            drop.accept(Qt.CopyAction);
        }
    }
}
