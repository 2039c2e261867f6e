pragma ComponentBehavior: Bound

import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Varnholt.Core

// A chooser for one folder: the desktop's own where it has one, else the program's, which can
// make a new folder and takes a typed path to a folder that doesn't exist yet, making it.
// It opens in `currentFolder`, or the home folder when none is given.
Item {
    id: chooser

    property string title
    property string acceptLabel: "Choose"
    property url currentFolder
    // The folder chosen last, set before `accepted`.
    property url selectedFolder
    // From open() until the chooser is gone, whichever one it was.
    readonly property bool showing: asking || sheet.visible

    property bool asking: false

    signal accepted
    signal rejected

    function open() {
        if (showing)
            return;
        asking = true;
        desktop.open(title, acceptLabel, startFolder(), Window.window);
    }

    function startFolder() {
        return maker.pathText(chooser.currentFolder) !== "" ? chooser.currentFolder
                                                       : StandardPaths.writableLocation(StandardPaths.HomeLocation);
    }

    function choose(folder) {
        chooser.selectedFolder = folder;
        chooser.accepted();
    }

    DesktopFolderChooser {
        id: desktop

        onChosen: folder => {
            chooser.asking = false;
            chooser.choose(folder);
        }
        onCancelled: {
            chooser.asking = false;
            chooser.rejected();
        }
        onUnavailable: maker.findStart(chooser.startFolder())
    }

    FolderMaker {
        id: maker

        onStartFound: folder => {
            sheet.folder = folder;
            sheet.open();
            chooser.asking = false;
        }
        onMade: folder => {
            if (sheet.finishing) {
                sheet.close();
                chooser.choose(folder);
            } else {
                naming.visible = false;
                sheet.folder = folder;
                pathField.forceActiveFocus();
            }
        }
        onFailed: message => {
            sheet.finishing = false;
            sheet.problem = message;
        }
    }

    Dialog {
        id: sheet

        objectName: "folderChooserSheet"
        property url folder
        // What the maker was asked for: the chosen folder, or a new folder to go into.
        property bool finishing: false
        property string problem

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, parent ? parent.width - 40 : 560)
        height: Math.min(480, parent ? parent.height - 40 : 480)
        modal: true
        focus: true
        title: chooser.title !== "" ? chooser.title : "Choose a Folder"
        padding: 16
        topPadding: 12

        palette.window: Theme.cardFill
        palette.windowText: Theme.text
        palette.base: Theme.window
        palette.text: Theme.text
        palette.button: Theme.cardFill
        palette.buttonText: Theme.text
        palette.highlight: Theme.accent
        palette.highlightedText: "white"
        palette.mid: Theme.separator
        palette.dark: Theme.separator
        palette.light: Theme.cardFill

        background: Rectangle {
            color: Theme.cardFill
            radius: 12
            border.color: Theme.separator
        }

        header: Label {
            text: sheet.title
            color: Theme.text
            font.pixelSize: Theme.title3Size
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            leftPadding: 16
            rightPadding: 16
            topPadding: 16
        }

        onFolderChanged: pathField.text = maker.pathText(folder)
        onOpened: {
            sheet.problem = "";
            sheet.finishing = false;
            naming.visible = false;
            pathField.forceActiveFocus();
            pathField.selectAll();
        }
        onClosed: {
            if (!sheet.finishing)
                chooser.rejected();
        }

        function take() {
            sheet.problem = "";
            sheet.finishing = true;
            const typed = pathField.text !== maker.pathText(sheet.folder);
            if (typed)
                maker.make(pathField.text, sheet.folder);
            else if (folderList.currentIndex >= 0)
                maker.make(folders.get(folderList.currentIndex, "fileName"), sheet.folder);
            else
                maker.make(".", sheet.folder);
        }

        function makeNew() {
            if (newName.text.trim() === "")
                return;
            sheet.problem = "";
            sheet.finishing = false;
            maker.make(newName.text, sheet.folder);
        }

        contentItem: ColumnLayout {
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Button {
                    text: "Enclosing Folder"
                    // Follows the folder shown: the list does not announce a new parentFolder when
                    // it goes into another folder, which left the button disabled everywhere.
                    enabled: {
                        const path = maker.pathText(sheet.folder);
                        return path !== "" && path !== "/";
                    }
                    onClicked: sheet.folder = folders.parentFolder
                }
                TextField {
                    id: pathField

                    objectName: "folderPathField"
                    Layout.fillWidth: true
                    color: Theme.text
                    selectByMouse: true
                    Accessible.name: "Folder path"
                    onAccepted: sheet.take()
                }
            }

            ListView {
                id: folderList

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: -1
                keyNavigationEnabled: true
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: "Folders"
                ScrollBar.vertical: ScrollBar {}

                model: FolderListModel {
                    id: folders

                    folder: sheet.folder
                    showFiles: false
                    showHidden: false
                    showDotAndDotDot: false
                    sortCaseSensitive: false
                    onFolderChanged: folderList.currentIndex = -1
                }

                delegate: ItemDelegate {
                    id: row

                    required property int index
                    required property string fileName
                    required property url fileUrl

                    width: ListView.view.width
                    text: row.fileName
                    highlighted: ListView.isCurrentItem
                    onClicked: folderList.currentIndex = row.index
                    onDoubleClicked: sheet.folder = row.fileUrl
                    Keys.onReturnPressed: sheet.folder = row.fileUrl
                }

                Rectangle {
                    anchors.fill: parent
                    z: -1
                    color: Theme.window
                    radius: 6
                    border.color: Theme.separator
                }
            }

            RowLayout {
                id: naming

                Layout.fillWidth: true
                visible: false
                spacing: 8

                TextField {
                    id: newName

                    objectName: "newFolderName"
                    Layout.fillWidth: true
                    color: Theme.text
                    placeholderText: "Name of the new folder"
                    Accessible.name: "Name of the new folder"
                    onAccepted: sheet.makeNew()
                    Keys.onEscapePressed: naming.visible = false
                }
                Button {
                    text: "Create"
                    enabled: newName.text.trim() !== ""
                    onClicked: sheet.makeNew()
                }
            }

            Label {
                Layout.fillWidth: true
                visible: sheet.problem !== ""
                text: sheet.problem
                textFormat: Text.PlainText
                color: Theme.destructive
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Button {
                    text: "New Folder"
                    onClicked: {
                        newName.text = "";
                        naming.visible = true;
                        newName.forceActiveFocus();
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    text: "Cancel"
                    onClicked: sheet.close()
                }
                Button {
                    text: chooser.acceptLabel
                    highlighted: true
                    enabled: !sheet.finishing
                    onClicked: sheet.take()
                }
            }
        }
    }
}
