pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The main window's sidebar: the folders to sort, the projects with their slot keys, and the
// connected drives. Folders dragged among the projects become projects where they are dropped;
// projects are reordered by dragging.
Rectangle {
    id: sidebarView

    property bool addingSource: false
    property bool isDropTargeted: false
    // The gap (0 to the number of projects) that a dragged project or dropped folders would go to;
    // -1 while nothing is dragged over the projects.
    property int dropGap: -1
    // The project row being dragged, or -1.
    property int draggedRow: -1
    readonly property int springDuration: Theme.reduceMotion ? 0 : Spring.duration(0.4, 0.8)

    color: Theme.blend(Theme.window, Theme.text, 0.035)

    SidebarModel {
        id: sidebar
    }

    // Opens a row's menu where it was asked for. The menu hangs on the sidebar, not on the row:
    // what it does can take the row away while the menu is still closing.
    function openMenu(menu: Menu, row: Item, position: point) {
        menu.popup(sidebarView, row.mapToItem(sidebarView, position));
    }

    // The gap before the first row whose middle lies below `y` (in the project list).
    function gapAt(y) {
        for (let row = 0; row < projectList.count; ++row) {
            const item = projectList.itemAtIndex(row);
            if (item && y < item.y + item.height / 2)
                return row;
        }
        return projectList.count;
    }

    function gapTop(gap) {
        if (projectList.count === 0)
            return 0;
        // A row out of sight has no item.
        const row = projectList.itemAtIndex(Math.min(gap, projectList.count - 1));
        if (!row)
            return projectList.contentHeight * gap / projectList.count;
        return gap < projectList.count ? row.y : row.y + row.height;
    }

    function finishReorder() {
        const from = draggedRow;
        const gap = dropGap;
        draggedRow = -1;
        dropGap = -1;
        if (from >= 0 && gap >= 0)
            sidebar.moveProject(from, gap);
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Rows are dragged with the mouse; the list scrolls with the wheel and the scroll bar.
        interactive: false

        ScrollBar.vertical: ScrollBar { }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2;
                const bottom = Math.max(0, scroller.contentHeight - scroller.height);
                scroller.contentY = Math.max(0, Math.min(bottom, scroller.contentY - delta));
            }
        }

        Column {
            id: column

            width: scroller.width
            bottomPadding: 12

            SidebarHeader {
                width: column.width
                text: "Sort"
            }
            Repeater {
                model: sidebar.sources

                delegate: SidebarRow {
                    id: sourceRow

                    required property string sourceID
                    required property string name
                    required property string symbol

                    objectName: "sourceRow"
                    width: column.width
                    text: sourceRow.name
                    symbolName: sourceRow.symbol
                    selectable: true
                    selected: sidebar.selection === "source:" + sourceRow.sourceID
                    onClicked: sidebar.select("source:" + sourceRow.sourceID)
                    onMenuRequested: position => {
                        sourceMenu.sourceID = sourceRow.sourceID;
                        sidebarView.openMenu(sourceMenu, sourceRow, position);
                    }
                }
            }
            SidebarRow {
                objectName: "addFolderRow"
                width: column.width
                text: "Add folder…"
                symbolName: "plus"
                secondary: true
                onClicked: sidebarView.addingSource = true
            }

            SidebarHeader {
                width: column.width
                text: "Projects"
            }
            Item {
                id: projectArea

                width: column.width
                height: projectList.contentHeight

                ListView {
                    id: projectList

                    width: parent.width
                    height: contentHeight
                    interactive: false
                    // The sidebar scrolls, not the list, which is as tall as all its rows: only the
                    // rows in sight are made (a thousand projects would otherwise hold up the window).
                    displayMarginBeginning: -Math.max(0, scroller.contentY - projectArea.y)
                    displayMarginEnd: -Math.max(0,
                        projectArea.y + projectArea.height - scroller.contentY - scroller.height)
                    model: sidebar.projects

                    delegate: ProjectRow {
                        id: projectRow

                        objectName: "projectRow"
                        onEditRequested: sidebar.editProject(projectRow.projectID)
                        onMenuRequested: position => {
                            projectMenu.projectID = projectRow.projectID;
                            projectMenu.isPinned = projectRow.isPinned;
                            sidebarView.openMenu(projectMenu, projectRow, position);
                        }
                        onDraggingChanged: {
                            if (projectRow.dragging)
                                sidebarView.draggedRow = projectRow.index;
                            else
                                sidebarView.finishReorder();
                        }
                        onDragCentreChanged: {
                            if (projectRow.dragging)
                                sidebarView.dropGap = sidebarView.gapAt(projectRow.dragCentre);
                        }
                    }

                    add: Transition {
                        NumberAnimation { property: "presence"; from: 0; to: 1; duration: sidebarView.springDuration }
                        NumberAnimation {
                            property: "scale"
                            from: 0.9
                            to: 1
                            duration: sidebarView.springDuration
                            easing: Spring.easing(0.4, 0.8)
                        }
                    }
                    remove: Transition {
                        NumberAnimation { property: "presence"; to: 0; duration: sidebarView.springDuration }
                    }
                    move: Transition {
                        NumberAnimation {
                            property: "y"
                            duration: sidebarView.springDuration
                            easing: Spring.easing(0.4, 0.8)
                        }
                    }
                    displaced: Transition {
                        NumberAnimation {
                            property: "y"
                            duration: sidebarView.springDuration
                            easing: Spring.easing(0.4, 0.8)
                        }
                        // A row caught in the middle of its own entrance ends it fully shown.
                        NumberAnimation { properties: "presence,scale"; to: 1; duration: sidebarView.springDuration }
                    }
                }

                DropArea {
                    objectName: "projectDropArea"
                    anchors.fill: parent
                    anchors.topMargin: -4
                    anchors.bottomMargin: -4
                    keys: ["text/uri-list"]
                    onEntered: drag => {
                        drag.accepted = drag.hasUrls;
                        if (drag.accepted)
                            sidebarView.dropGap = sidebarView.gapAt(drag.y - 4);
                    }
                    onPositionChanged: drag => sidebarView.dropGap = sidebarView.gapAt(drag.y - 4)
                    onExited: sidebarView.dropGap = -1
                    onDropped: drop => {
                        const gap = sidebarView.gapAt(drop.y - 4);
                        sidebarView.dropGap = -1;
                        sidebar.dropFolders(drop.urls, gap, false);
                        drop.accept(Qt.CopyAction);
                    }
                }

                // Where the dragged row or the dropped folders will go.
                Rectangle {
                    readonly property bool stays: sidebarView.draggedRow >= 0
                        && (sidebarView.dropGap === sidebarView.draggedRow
                            || sidebarView.dropGap === sidebarView.draggedRow + 1)

                    visible: sidebarView.dropGap >= 0 && !stays
                    x: 14
                    y: sidebarView.dropGap >= 0 ? sidebarView.gapTop(sidebarView.dropGap) - 1 : 0
                    z: 3
                    width: parent.width - 24
                    height: 2
                    radius: 1
                    color: Theme.accent
                }
            }
            SidebarRow {
                id: newProjectRow

                objectName: "newProjectRow"
                width: column.width
                text: sidebarView.isDropTargeted ? "Drop to make a project" : "New project"
                symbolName: sidebarView.isDropTargeted ? "folder.badge.plus" : "plus"
                secondary: true
                tint: sidebarView.isDropTargeted ? sidebar.nextProjectColor : Theme.secondaryText
                onClicked: sidebar.newProject()
                ToolTip.visible: hovered
                ToolTip.delay: 700
                ToolTip.text: "Or drag a folder here from File Manager to make it a project"

                DropArea {
                    anchors.fill: parent
                    keys: ["text/uri-list"]
                    onEntered: sidebarView.isDropTargeted = true
                    onExited: sidebarView.isDropTargeted = false
                    onDropped: drop => {
                        sidebarView.isDropTargeted = false;
                        sidebar.dropFolders(drop.urls, 0, true);
                        drop.accept(Qt.CopyAction);
                    }
                }
            }

            SidebarHeader {
                width: column.width
                text: "Drives"
            }
            SidebarRow {
                objectName: "offloadRow"
                width: column.width
                text: "Offload"
                symbolName: "externaldrive.badge.checkmark"
                badge: volumeList.count
                selectable: true
                selected: sidebar.selection === "offload"
                onClicked: sidebar.select("offload")
            }
            ListView {
                id: volumeList

                width: column.width
                height: contentHeight
                interactive: false
                model: sidebar.volumes

                delegate: SidebarRow {
                    id: volumeRow

                    required property string volumeID
                    required property string name
                    required property string symbol

                    objectName: "volumeRow"
                    width: volumeList.width
                    text: volumeRow.name
                    symbolName: volumeRow.symbol
                    secondary: true
                    hoverEnabled: false
                }

                add: Transition {
                    NumberAnimation {
                        property: "x"
                        from: -volumeList.width
                        to: 0
                        duration: sidebarView.springDuration
                        easing: Spring.easing(0.4, 0.8)
                    }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: sidebarView.springDuration }
                }
                remove: Transition {
                    NumberAnimation {
                        property: "x"
                        to: -volumeList.width
                        duration: sidebarView.springDuration
                        easing: Spring.easing(0.4, 0.8)
                    }
                    NumberAnimation { property: "opacity"; to: 0; duration: sidebarView.springDuration }
                }
                displaced: Transition {
                    NumberAnimation {
                        property: "y"
                        duration: sidebarView.springDuration
                        easing: Spring.easing(0.4, 0.8)
                    }
                }
            }
        }
    }

    Menu {
        id: sourceMenu

        property string sourceID

        MenuItem {
            text: "Show in File Manager"
            onTriggered: sidebar.showSourceInFileManager(sourceMenu.sourceID)
        }
        MenuItem {
            text: "Remove from Sidebar"
            palette.windowText: Theme.destructive
            onTriggered: sidebar.removeSource(sourceMenu.sourceID)
        }
    }

    Menu {
        id: projectMenu

        property string projectID
        property bool isPinned

        MenuItem {
            text: "Edit…"
            onTriggered: sidebar.editProject(projectMenu.projectID)
        }
        MenuItem {
            text: projectMenu.isPinned ? "Unpin from Slots" : "Pin to Slots"
            onTriggered: sidebar.togglePinned(projectMenu.projectID)
        }
        MenuItem {
            text: "Show in File Manager"
            onTriggered: sidebar.showProjectInFileManager(projectMenu.projectID)
        }
        MenuSeparator { }
        MenuItem {
            text: "Remove from Varnholt"
            palette.windowText: Theme.destructive
            onTriggered: sidebar.removeProject(projectMenu.projectID)
        }
    }

    FolderChooser {
        id: folderChooser

        onAccepted: sidebar.addSource(selectedFolder)
        onShowingChanged: {
            if (!showing)
                sidebarView.addingSource = false;
        }
    }

    onAddingSourceChanged: {
        if (addingSource)
            folderChooser.open();
    }
}
