pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Varnholt.Core

// The sheet that creates or edits a project. It opens itself while the application model holds a
// project draft, and closing it (Cancel, Escape, a successful save, removal) clears the draft.
// It is not modal to the whole window: the menu bar stays live while it is open, and the window's
// content beneath dims and keeps the pointer away (RootView).
Dialog {
    id: sheet
    objectName: "projectEditor"

    readonly property ProjectEditor editor: ProjectEditor {
        onHasDraftChanged: hasDraft ? sheet.open() : sheet.close()
    }

    // Emitted once the sheet has closed and the draft is cleared.
    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 600
    // Shorter in a window too low for it: what is above the buttons scrolls.
    height: Math.min(640, parent ? parent.height - 24 : 640)
    modal: false
    dim: false
    focus: true
    padding: 0
    // Escape is a shortcut of the sheet's own: a popup that closes on Escape takes the window's
    // shortcuts, the menus' included.
    closePolicy: Popup.NoAutoClose

    // A screen reader hears the sheet as a dialog named by its title; the sheet draws no title.
    title: editor.isNew ? "New Project" : "Edit Project"
    header: null
    footer: null

    Component.onCompleted: if (editor.hasDraft) open()
    onOpened: nameField.forceActiveFocus()
    onClosed: {
        editor.dismiss();
        dismissed();
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    background: Item {
        // A soft shadow made of a few widening outlines.
        Repeater {
            model: 8
            delegate: Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1)
                anchors.topMargin: -(index + 1) + 3
                anchors.bottomMargin: -(index + 1) - 3
                radius: 12 + index
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.07 - index * 0.008)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: sheet.palette.window
            border.width: 1
            border.color: Theme.separator
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        // The desktop may lack a native folder dialog and show one inside this window.
        enabled: sheet.opened && !folderDialog.showing
        onActivated: sheet.editor.requestSave()
    }
    Shortcut {
        sequence: "Escape"
        enabled: sheet.opened && !folderDialog.showing
        onActivated: sheet.close()
    }

    FolderChooser {
        id: folderDialog
        objectName: "folderDialog"
        currentFolder: sheet.editor.pickerFolder
        onAccepted: sheet.editor.chooseFolder(selectedFolder)
    }

    contentItem: ColumnLayout {
        spacing: 0

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 22

                Item {
                    Layout.preferredHeight: 0
                }

                EditorSection {
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20

                    EditorRow {
                        label: "Name"
                        first: true

                        TextField {
                            id: nameField
                            objectName: "nameField"
                            Layout.fillWidth: true
                            text: sheet.editor.name
                            placeholderText: "Brand refresh"
                            Accessible.name: "Name"
                            onTextEdited: sheet.editor.name = text
                        }
                    }

                    EditorRow {
                        label: "Colour"

                        Item {
                            Layout.fillWidth: true
                        }
                        Repeater {
                            model: sheet.editor.palette

                            // A screen reader hears radio buttons, the chosen colour checked.
                            delegate: T.RadioButton {
                                id: swatch

                                // A screen reader presses and toggles as a click does.
                                Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                                Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                                required property int index
                                required property color modelData
                                readonly property bool chosen: index === sheet.editor.colorIndex

                                objectName: "swatch" + index
                                implicitWidth: 20
                                implicitHeight: 20
                                scale: chosen ? 1.15 : 1.0
                                autoExclusive: false
                                // The editor's colour decides; a click only asks for the change.
                                checked: chosen
                                onToggled: checked = Qt.binding(() => swatch.chosen)
                                Accessible.name: "Colour " + (index + 1)
                                onClicked: sheet.editor.colorIndex = index

                                Behavior on scale {
                                    NumberAnimation { duration: 250; easing.type: Easing.OutBack }
                                }

                                background: Rectangle {
                                    radius: width / 2
                                    color: swatch.modelData

                                    Rectangle {
                                        visible: swatch.chosen
                                        anchors.fill: parent
                                        anchors.margins: 2
                                        radius: width / 2
                                        color: "transparent"
                                        border.width: 2
                                        border.color: "white"
                                    }
                                }
                            }
                        }
                    }

                    EditorRow {
                        label: "Folder"

                        Label {
                            objectName: "folderPath"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: sheet.editor.rootPath === "" ? "Not chosen" : sheet.editor.shownRootPath
                            textFormat: Text.PlainText
                            color: sheet.editor.rootPath === "" ? Theme.tertiaryText : Theme.secondaryText
                            elide: Text.ElideLeft
                            maximumLineCount: 1
                        }
                        Button {
                            // A screen reader presses as a click does.
                            Accessible.onPressAction: if (enabled) clicked()
                            objectName: "chooseFolder"
                            text: "Choose…"
                            onClicked: folderDialog.open()
                        }
                    }

                    EditorRow {
                        label: "Show in slots"

                        Item {
                            Layout.fillWidth: true
                        }
                        Switch {
                            id: pinnedSwitch
                            // A screen reader presses and toggles as a click does.
                            Accessible.onPressAction: if (enabled) { toggle(); toggled(); clicked(); }
                            Accessible.onToggleAction: if (enabled) { toggle(); toggled(); clicked(); }
                            objectName: "pinnedSwitch"
                            checked: sheet.editor.isPinned
                            Accessible.name: "Show in slots"
                            onToggled: sheet.editor.isPinned = checked
                            indicator: Rectangle {
                                implicitWidth: 34
                                implicitHeight: 20
                                x: pinnedSwitch.leftPadding
                                y: (pinnedSwitch.height - height) / 2
                                radius: height / 2
                                color: pinnedSwitch.checked ? sheet.palette.highlight : Theme.quaternaryFill
                                border.width: pinnedSwitch.checked ? 0 : 1
                                border.color: Theme.separator

                                Behavior on color {
                                    ColorAnimation { duration: 150 }
                                }

                                Rectangle {
                                    width: 16
                                    height: 16
                                    radius: 8
                                    y: 2
                                    x: pinnedSwitch.checked ? parent.width - width - 2 : 2
                                    color: "white"
                                    border.width: 0.5
                                    border.color: Qt.rgba(0, 0, 0, 0.2)

                                    Behavior on x {
                                        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                                    }
                                }
                            }
                        }
                    }
                }

                EditorSection {
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    title: "Subfolders"
                    footer: "Optional. With none, the project's number files straight into its folder. With subfolders, like Links or Renders, press the project's number, then the subfolder's key. Missing folders are created when you save. Changing a subfolder here never renames anything on disk."

                    EditorRow {
                        objectName: "noSubfolders"
                        visible: sheet.editor.roles.count === 0
                        first: true

                        EditorGlyph {
                            name: "folder"
                            color: Theme.secondaryText
                            size: 12
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "None. Files go straight into the project’s folder with one key."
                            wrapMode: Text.WordWrap
                            color: Theme.secondaryText
                        }
                    }

                    Repeater {
                        model: sheet.editor.roles

                        delegate: RoleRow {
                            required property int index
                            required property var model

                            Layout.fillWidth: true
                            showsSeparator: index > 0
                            key: model.key
                            folder: model.folder
                            hint: model.hint
                            accepts: model.accepts
                            shownKinds: model.shownKinds
                            moreKinds: model.moreKinds
                            kinds: sheet.editor.kinds
                            onKeyEdited: text => sheet.editor.setRoleKey(index, text)
                            onFolderEdited: text => sheet.editor.setRoleFolder(index, text)
                            onKindToggled: kind => sheet.editor.toggleRoleKind(index, kind)
                            onRemoveClicked: sheet.editor.removeRole(index)
                        }
                    }

                    EditorRow {
                        leftPadding: 8
                        rightPadding: 8

                        Button {
                            // A screen reader presses as a click does.
                            Accessible.onPressAction: if (enabled) clicked()
                            objectName: "addSubfolder"
                            text: "Add Subfolder"
                            icon.width: 0
                            leftPadding: 10
                            onClicked: sheet.editor.addSubfolder()
                            contentItem: RowLayout {
                                spacing: 5
                                EditorGlyph {
                                    name: "plus"
                                    color: sheet.palette.buttonText
                                    size: 14
                                }
                                Label {
                                    text: "Add Subfolder"
                                    color: sheet.palette.buttonText
                                }
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Button {
                            // A screen reader presses as a click does.
                            Accessible.onPressAction: if (enabled) clicked()
                            objectName: "useExisting"
                            visible: sheet.editor.rootPath !== ""
                            text: "Use existing subfolders"
                            onClicked: sheet.editor.requestExistingSubfolders()
                        }
                        Button {
                            id: templatesButton
                            // A screen reader presses as a click does.
                            Accessible.onPressAction: if (enabled) clicked()
                            objectName: "templates"
                            text: "Templates"
                            onClicked: templatesMenu.open()
                            contentItem: RowLayout {
                                spacing: 5
                                Label {
                                    text: "Templates"
                                    color: sheet.palette.buttonText
                                }
                                EditorGlyph {
                                    name: "chevron.down"
                                    color: Theme.secondaryText
                                    size: 10
                                }
                            }

                            Menu {
                                id: templatesMenu
                                y: templatesButton.height

                                MenuItem {
                                    text: "No Subfolders"
                                    onTriggered: sheet.editor.clearSubfolders()
                                }
                                MenuSeparator {}
                                Instantiator {
                                    model: sheet.editor.templateNames
                                    delegate: MenuItem {
                                        required property int index
                                        required property string modelData
                                        text: modelData
                                        onTriggered: sheet.editor.applyTemplate(index)
                                    }
                                    onObjectAdded: (index, object) => templatesMenu.insertItem(index + 2, object)
                                    onObjectRemoved: (index, object) => templatesMenu.removeItem(object)
                                }
                            }
                        }
                    }
                }

                EditorSection {
                    objectName: "offloadedSection"
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    visible: sheet.editor.isOffloaded
                    title: "Offloaded"

                    EditorRow {
                        first: true

                        Label {
                            text: sheet.editor.offloadedTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            text: sheet.editor.offloadedDate
                            color: Theme.secondaryText
                        }
                    }
                    EditorRow {
                        Button {
                            // A screen reader presses as a click does.
                            Accessible.onPressAction: if (enabled) clicked()
                            text: "It's back on this computer"
                            onClicked: sheet.editor.markBackOnComputer()
                        }
                    }
                }

                Item {
                    Layout.preferredHeight: 0
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10

            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "remove"
                visible: !sheet.editor.isNew
                text: "Remove from Varnholt"
                palette.buttonText: Theme.destructive
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Forgets this project. Its files stay where they are."
                onClicked: sheet.editor.remove()
            }
            Label {
                objectName: "problem"
                // Heard as soon as it shows.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Layout.fillWidth: true
                visible: sheet.editor.problem !== ""
                text: sheet.editor.problem
                textFormat: Text.PlainText
                color: Theme.destructive
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                visible: sheet.editor.problem === ""
                Layout.fillWidth: true
            }
            Button {
                id: cancelButton
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "cancel"
                text: "Cancel"
                onClicked: sheet.close()
            }
            Button {
                id: saveButton
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "save"
                text: sheet.editor.isNew ? "Create Project" : "Save"
                highlighted: true
                leftPadding: 14
                rightPadding: 14
                onClicked: sheet.editor.requestSave()
                contentItem: Label {
                    text: saveButton.text
                    color: sheet.palette.highlightedText
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 80
                    implicitHeight: cancelButton.implicitHeight
                    radius: 5
                    color: saveButton.down ? Qt.darker(sheet.palette.highlight, 1.15) : sheet.palette.highlight
                    border.width: saveButton.visualFocus ? 2 : 0
                    border.color: Qt.lighter(sheet.palette.highlight, 1.4)
                }
            }
        }
    }
}
