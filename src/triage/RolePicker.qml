pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The row shown while a project waits for a subfolder key: the project, then one button per
// subfolder with its key, the suggested one filled in the project's colour, and the esc cap
// that reminds how to back out.
Row {
    id: picker

    // {id, name, colorIndex, roles: [{id, key, label}], suggestedRoleID}
    property pendingProject project
    readonly property color color: Theme.projectColor(project.colorIndex)

    signal picked(string roleID)

    spacing: 8

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 9
        height: 9
        radius: 4.5
        color: picker.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: picker.project.name
        textFormat: Text.PlainText
        font.pixelSize: Theme.calloutSize
        color: Theme.secondaryText
    }
    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow.right"
        size: 13
        color: Theme.tertiaryText
    }

    AdaptiveGlassContainer {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Row {
            spacing: 8

            Repeater {
                model: picker.project.roles

                AdaptiveButton {
                    id: roleButton

                    required property roleChoice modelData
                    required property int index
                    readonly property bool suggested: modelData.id === picker.project.suggestedRoleID

                    objectName: "role-" + modelData.key
                    focusPolicy: Qt.TabFocus
                    Accessible.name: modelData.key.toUpperCase() + " " + modelData.label
                    prominent: suggested
                    tint: picker.color
                    opacity: 0
                    onClicked: picker.picked(modelData.id)

                    contentItem: Row {
                        spacing: 6

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: roleButton.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.calloutSize
                            color: roleButton.suggested ? "white" : Theme.text
                        }
                        KeyCap {
                            anchors.verticalCenter: parent.verticalCenter
                            label: roleButton.modelData.key
                            prominent: true
                            tinted: roleButton.suggested
                        }
                    }

                    // Buttons pop in one after another, left to right.
                    SequentialAnimation {
                        running: true

                        PauseAnimation { duration: roleButton.index * 35 }
                        ParallelAnimation {
                            NumberAnimation { target: roleButton; property: "opacity"; from: 0; to: 1; duration: 160 }
                            NumberAnimation {
                                target: roleButton
                                property: "scale"
                                from: Theme.reduceMotion ? 1 : 0.5
                                to: 1
                                duration: Spring.duration(0.32, 0.62)
                                easing: Spring.easing(0.32, 0.62)
                            }
                        }
                    }
                }
            }
        }
    }

    KeyCap {
        anchors.verticalCenter: parent.verticalCenter
        label: "esc"
    }
}
