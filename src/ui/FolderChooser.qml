pragma ComponentBehavior: Bound

import QtCore
import QtQuick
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
    readonly property bool showing: asking || (sheet !== null && sheet.visible)

    property bool asking: false
    // The program's own chooser, made the first time the desktop has none to offer.
    property FolderSheet sheet: null

    signal accepted
    signal rejected

    function open() {
        if (showing)
            return;
        asking = true;
        desktop.open(title, acceptLabel, startFolder(), Window.window);
    }

    function startFolder() {
        return folderMaker.pathText(chooser.currentFolder) !== "" ? chooser.currentFolder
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
        onUnavailable: folderMaker.findStart(chooser.startFolder())
    }

    FolderMaker {
        id: folderMaker

        onStartFound: folder => {
            if (chooser.sheet === null)
                chooser.sheet = sheetMaker.createObject(chooser) as FolderSheet;
            chooser.sheet.folder = folder;
            chooser.sheet.open();
            chooser.asking = false;
        }
        onMade: folder => chooser.sheet.made(folder)
        onFailed: message => chooser.sheet.failed(message)
    }

    Component {
        id: sheetMaker

        FolderSheet {
            maker: folderMaker
            title: chooser.title !== "" ? chooser.title : "Choose a Folder"
            acceptLabel: chooser.acceptLabel
            onChosen: folder => chooser.choose(folder)
            onDismissed: chooser.rejected()
        }
    }
}
