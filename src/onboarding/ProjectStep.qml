pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Varnholt.Core

// The third page: a first project, its name, colour, folder and subfolders, with the keys that
// will file into it. Skipping practises with a pretend project instead.
FocusScope {
    id: page

    property OnboardingModel model
    property bool appeared: false
    readonly property color projectColor: Theme.projectColor(page.model ? page.model.colorIndex : 0)

    Keys.onReturnPressed: page.model.createProject()
    Keys.onEnterPressed: page.model.createProject()

    Column {
        anchors.centerIn: parent
        spacing: 22

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared

            StepHeader {
                title: "Make your first project"
                detail: "A project is a folder. Give it subfolders like Links or Renders if you like, or keep it simple."
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.1

            Column {
                spacing: 18

                TextField {
                    id: nameField

                    objectName: "projectNameField"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 420
                    focus: true
                    text: page.model.projectName
                    horizontalAlignment: TextInput.AlignHCenter
                    font.pixelSize: 28
                    font.weight: Font.DemiBold
                    topPadding: 10
                    bottomPadding: 10
                    leftPadding: 18
                    rightPadding: 18
                    Accessible.name: "Project name"
                    onTextEdited: page.model.projectName = text
                    onAccepted: page.model.createProject()
                    cursorDelegate: RestingCursor {
                        field: nameField
                    }

                    // The prompt stays while the name is empty, with the keyboard in the field too:
                    // the field has it from the start, and the style hides a centred prompt then.
                    Text {
                        anchors.fill: parent
                        leftPadding: nameField.leftPadding
                        rightPadding: nameField.rightPadding
                        visible: nameField.length === 0 && nameField.preeditText === ""
                        text: "Brand refresh"
                        font: nameField.font
                        color: nameField.placeholderTextColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }

                    background: GlassSurface {
                        radius: 16
                        tint: Theme.withAlpha(page.projectColor, 0.22)
                        border.width: nameField.activeFocus ? 2 : 1
                        border.color: nameField.activeFocus ? Theme.withAlpha(page.projectColor, 0.8) : Theme.hairline
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    // The swatches are one group of radio buttons to a screen reader.
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Colour"

                    Repeater {
                        model: 8

                        T.RadioButton {
                            id: swatch

                            // A screen reader presses and toggles as a click does.
                            Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                            Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                            required property int index
                            readonly property bool selected: page.model.colorIndex === index

                            objectName: "colourSwatch"
                            width: 22
                            height: 22
                            focusPolicy: Qt.StrongFocus
                            scale: selected ? 1.2 : 1
                            autoExclusive: false
                            checked: selected
                            onToggled: checked = Qt.binding(() => swatch.selected)
                            Accessible.name: "Colour " + (index + 1)
                            onClicked: page.model.colorIndex = index

                            Behavior on scale {
                                SpringMotion { response: 0.3; damping: 0.55 }
                            }

                            background: Rectangle {
                                radius: 11
                                gradient: Gradient {
                                    GradientStop { position: 0; color: Qt.lighter(Theme.projectColor(swatch.index), 1.2) }
                                    GradientStop { position: 1; color: Theme.projectColor(swatch.index) }
                                }
                                border.width: swatch.visualFocus ? 2 : 0
                                border.color: Theme.text

                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: 2
                                    border.color: "white"
                                    visible: swatch.selected
                                }
                            }
                        }
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10

                    AdaptiveButton {
                        id: folderButton

                        objectName: "chooseFolderButton"
                        text: page.model.rootPath === "" ? "Choose Folder…" : "Change…"
                        icon.name: ""
                        onClicked: projectFolderDialog.open()
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 320)
                        text: page.model.rootPath === "" ? "Pick an existing project folder, or make a new one." : page.model.shownRootPath
                        textFormat: Text.PlainText
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        font.pixelSize: Theme.calloutSize
                        color: Theme.secondaryText
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    // The layouts are one group of radio buttons to a screen reader.
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Subfolders"

                    LayoutChip {
                        visible: page.model.subfolderCount > 0
                        layoutID: "subfolders"
                        title: "Its " + page.model.subfolderCount + " subfolders"
                        symbol: "folder.badge.gearshape"
                        selected: page.model.templateID === layoutID
                        tint: page.projectColor
                        onClicked: page.model.applyTemplate(layoutID)
                    }
                    LayoutChip {
                        layoutID: "none"
                        title: "No subfolders"
                        symbol: "folder"
                        selected: page.model.templateID === layoutID
                        tint: page.projectColor
                        onClicked: page.model.applyTemplate(layoutID)
                    }
                    Repeater {
                        model: page.model.templateIDs

                        LayoutChip {
                            required property int index
                            required property string modelData

                            layoutID: modelData
                            title: page.model.templateNames[index]
                            selected: page.model.templateID === layoutID
                            tint: page.projectColor
                            onClicked: page.model.applyTemplate(layoutID)
                        }
                    }
                }

                // The keys that will file into the project.
                Item {
                    objectName: "rolePreview"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(preview.implicitWidth, 1)
                    height: 34

                    Row {
                        id: preview

                        anchors.centerIn: parent
                        spacing: 8

                        Repeater {
                            model: page.model.projectRoles

                            GlassSurface {
                                id: pill

                                required property int index
                                required property string key
                                required property string label

                                width: pillRow.implicitWidth + 16
                                height: 30
                                radius: 15
                                tint: Theme.withAlpha(page.projectColor, 0.18)

                                Row {
                                    id: pillRow

                                    x: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6

                                    KeyCap {
                                        anchors.verticalCenter: parent.verticalCenter
                                        label: pill.key
                                        prominent: true
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: pill.label
                                        textFormat: Text.PlainText
                                        font.pixelSize: Theme.calloutSize
                                        font.weight: Font.Medium
                                        color: Theme.text
                                    }
                                }
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: page.model.roleCount > 8
                            text: "+" + (page.model.roleCount - 8)
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.bodySize
                            color: Theme.secondaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: page.model.roleCount === 0
                            text: "One key files straight into " + (page.model.projectName === "" ? "the project’s folder" : page.model.projectName)
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.calloutSize
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        Text {
            objectName: "projectProblem"
            // Heard as soon as it shows.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 480)
            visible: text !== ""
            text: page.model.projectProblem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.calloutSize
            color: Theme.destructive
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.24

            StepFooter {
                onBack: page.model.back()

                AbstractButton {
                    id: skipButton

                    // A screen reader presses as a click does.
                    Accessible.onPressAction: if (enabled) clicked()
                    objectName: "skipProjectButton"
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Skip for Now"
                    ToolTip.visible: hovered
                    ToolTip.text: "Practise with a pretend project. You can make real ones from the sidebar."
                    ToolTip.delay: 800
                    onClicked: page.model.next()

                    contentItem: Text {
                        text: "Skip for Now"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize
                        font.underline: skipButton.visualFocus
                        color: skipButton.hovered ? Theme.text : Theme.secondaryText
                    }
                }
                AdaptiveButton {
                    objectName: "createProjectButton"
                    prominent: true
                    enabled: page.model.canCreateProject
                    text: "Create Project"
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 7
                    bottomPadding: 7
                    font.pixelSize: Theme.bodySize
                    onClicked: page.model.createProject()
                }
            }
        }
    }

    FolderChooser {
        id: projectFolderDialog

        title: "Choose your project’s folder, or make one with New Folder."
        acceptLabel: "Use This Folder"
        currentFolder: page.model.pickerFolder
        onAccepted: page.model.chooseProjectFolder(selectedFolder)
    }

    Component.onCompleted: {
        page.appeared = true;
        nameField.forceActiveFocus();
    }
}
