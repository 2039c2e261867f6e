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

    implicitHeight: row.implicitHeight

    Row {
        id: row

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
                readonly property string anchor: "slot:" + projectID

                objectName: "slot" + number
                implicitWidth: slotView.implicitWidth
                implicitHeight: slotView.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: place.number + " " + place.name
                Accessible.onPressAction: bar.screen.pressSlot(place.projectID)
                // Tab reaches the slot: Space presses it as its digit does, the menu key (or
                // Shift+F10) opens its menu.
                activeFocusOnTab: true
                Keys.onSpacePressed: bar.screen.pressSlot(place.projectID)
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
                    isPending: bar.triageModel.pendingProjectID === place.projectID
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

                Component.onCompleted: bar.frames.report(anchor, place)
            }
        }

        DropSlot {
            visible: bar.isDropTargeted
            color: Theme.projectColor(bar.screen.nextColorIndex)
            height: 62
        }

        NewSlotButton {
            objectName: "newSlotButton"
            visible: !bar.isDropTargeted && bar.screen.slotCount < 9
            title: bar.screen.slotCount > 0 ? "New project" : "Create your first project"
            onClicked: bar.screen.beginNewProject()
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
