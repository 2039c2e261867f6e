import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The main window "main": the root view and the menu commands.
ApplicationWindow {
    id: window

    objectName: "main"
    // The source being sorted names the window; every other page, and the first run or the tour
    // over the sorting screen, keeps the program's name.
    title: !AppModel.isOnboarding && RootState.detail === RootState.Triage && RootState.triageModel !== null
           ? RootState.triageModel.sourceName : "Varnholt"
    // Where the screen has room for it; the launch opens it smaller on a smaller screen.
    width: 1240
    height: 840
    // The size the layout is made for, or less where the screen has less room: the window must
    // fit, its title bar too.
    minimumWidth: Math.min(1000, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(680, Screen.desktopAvailableHeight - titleBarAllowance)
    // The launch allows the same for the title bar when it fits the window to the screen.
    readonly property int titleBarAllowance: 40
    // The launch decides whether it shows.
    visible: false

    // Controls take their colours from the desktop's palette through the Theme (the style's own
    // palette is always light), so a dark desktop gives a dark window.
    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.system.base
    palette.alternateBase: Theme.system.alternateBase
    palette.text: Theme.system.text
    palette.button: Theme.system.button
    palette.buttonText: Theme.system.buttonText
    palette.light: Theme.system.light
    palette.midlight: Theme.system.midlight
    palette.mid: Theme.system.mid
    palette.dark: Theme.system.dark
    palette.shadow: Theme.system.shadow
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.system.highlightedText
    palette.placeholderText: Theme.tertiaryText

    // Ctrl+Z: the folder drop or the source's last action, else the text field being edited.
    function undo() {
        if (MenuCommands.undo())
            return;
        const item = window.activeFocusItem;
        if (item instanceof TextInput)
            (item as TextInput).undo();
        else if (item instanceof TextEdit)
            (item as TextEdit).undo();
    }

    menuBar: MenuBar {
        // A title is read without the mark of its Alt key ("&File" reads "File").
        delegate: MenuBarItem {
            id: menuTitle

            Accessible.name: menuTitle.text.replace(/&(.)/g, "$1")
        }

        CommandMenu {
            title: "&File"

            Action {
                text: "New Project…"
                shortcut: "Ctrl+N"
                enabled: MenuCommands.canNewProject
                onTriggered: MenuCommands.newProject()
            }
            MenuSeparator { }
            Action {
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: Scenes.openSettings()
            }
            MenuSeparator { }
            Action {
                text: "Quit"
                shortcut: "Ctrl+Q"
                onTriggered: Scenes.quit()
            }
        }
        CommandMenu {
            title: "&Edit"

            Action {
                text: "Undo"
                shortcut: "Ctrl+Z"
                onTriggered: window.undo()
            }
        }
        CommandMenu {
            title: "&Sort"

            Action {
                text: "Move to Trash"
                shortcut: "Ctrl+Backspace"
                enabled: MenuCommands.canMoveToTrash
                onTriggered: MenuCommands.moveToTrash()
            }
            Action {
                text: "Show in File Manager"
                shortcut: "Ctrl+Alt+R"
                enabled: MenuCommands.canShowInFileManager
                onTriggered: MenuCommands.showInFileManager()
            }
            Action {
                text: "Deselect All"
                shortcut: "Ctrl+Alt+A"
                enabled: MenuCommands.canDeselectAll
                onTriggered: MenuCommands.deselectAll()
            }
            Action {
                text: "Toggle Grid"
                enabled: MenuCommands.canToggleGrid
                onTriggered: MenuCommands.toggleGrid()
            }
            Action {
                text: "Add Folder to Sort…"
                enabled: MenuCommands.canAddFolder
                onTriggered: folderPicker.open()
            }
            MenuSeparator { }
            Action {
                text: "Show Moves Log"
                onTriggered: MenuCommands.showMovesLog()
            }
        }
        CommandMenu {
            id: helpMenu

            title: "&Help"

            Action {
                text: "Welcome Tour"
                enabled: MenuCommands.canWelcomeTour
                onTriggered: MenuCommands.welcomeTour()
            }
            // Only a build with an updater has this item.
            Instantiator {
                model: MenuCommands.hasUpdater ? 1 : 0
                onObjectAdded: (index, object) => helpMenu.addItem(object)
                onObjectRemoved: (index, object) => helpMenu.removeItem(object)

                MenuItem {
                    text: "Check for Updates…"
                    onTriggered: MenuCommands.checkForUpdates()
                }
            }
        }
    }

    RootView {
        anchors.fill: parent
    }

    FolderChooser {
        id: folderPicker

        acceptLabel: "Sort This Folder"
        onAccepted: MenuCommands.addFolderToSort(selectedFolder)
    }

    UpdateAlert {
        updates: AppModel.updates
    }
}
