pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Varnholt.Core

// The program's own folder chooser, for a desktop without one: a list of the folders in `folder`,
// a path that can be typed (a folder that doesn't exist yet is made), and a new folder by name.
Dialog {
    id: sheet

    objectName: "folderChooserSheet"
    // Makes the folder chosen or typed, and says how a path reads.
    required property FolderMaker maker
    property string acceptLabel: "Choose"
    property url folder
    // What the maker was asked for: the chosen folder, or a new folder to go into.
    property bool finishing: false
    property string problem

    signal chosen(url folder)
    // Closed without a folder chosen.
    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 40 : 560)
    height: Math.min(480, parent ? parent.height - 40 : 480)
    modal: true
    focus: true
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

    onFolderChanged: pathField.text = sheet.maker.pathText(folder)
    onOpened: {
        sheet.problem = "";
        sheet.finishing = false;
        naming.visible = false;
        pathField.forceActiveFocus();
        pathField.selectAll();
    }
    onClosed: {
        if (!sheet.finishing)
            sheet.dismissed();
    }

    // The maker made `folder`: the one chosen, or a new one to go into.
    function made(folder) {
        if (sheet.finishing) {
            sheet.close();
            sheet.chosen(folder);
        } else {
            naming.visible = false;
            sheet.folder = folder;
            pathField.forceActiveFocus();
        }
    }

    function failed(message) {
        sheet.finishing = false;
        sheet.problem = message;
    }

    function take() {
        sheet.problem = "";
        sheet.finishing = true;
        const typed = pathField.text !== sheet.maker.pathText(sheet.folder);
        if (typed)
            sheet.maker.make(pathField.text, sheet.folder);
        else if (folderList.currentIndex >= 0)
            sheet.maker.make(folders.get(folderList.currentIndex, "fileName"), sheet.folder);
        else
            sheet.maker.make(".", sheet.folder);
    }

    function makeNew() {
        if (newName.text.trim() === "")
            return;
        sheet.problem = "";
        sheet.finishing = false;
        sheet.maker.make(newName.text, sheet.folder);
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
                    const path = sheet.maker.pathText(sheet.folder);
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
                text: sheet.acceptLabel
                highlighted: true
                enabled: !sheet.finishing
                onClicked: sheet.take()
            }
        }
    }
}
