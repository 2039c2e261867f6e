pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The thirteen file kinds as toggles: the kinds a subfolder is suggested for.
Pane {
    id: picker

    // The kinds that are on, as kind numbers.
    property var accepts: []
    // Every kind with its name, symbol and tint, in kind order.
    property list<kindChoice> kinds

    signal toggled(int kind)

    implicitWidth: 400
    padding: 14
    background: null

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            text: "Suggest this subfolder for"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }

        GridLayout {
            id: grid
            Layout.fillWidth: true
            // As many columns of at least 118 points as fit.
            columns: Math.max(1, Math.floor((picker.availableWidth + columnSpacing) / (118 + columnSpacing)))
            columnSpacing: 6
            rowSpacing: 6

            Repeater {
                model: picker.kinds

                delegate: AbstractButton {
                    id: toggle

                    required property kindChoice modelData
                    readonly property bool isOn: picker.accepts.indexOf(modelData.kind) >= 0
                    readonly property color tint: modelData.tint

                    objectName: "kindToggle" + modelData.kind
                    Layout.fillWidth: true
                    Layout.preferredWidth: 118
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    scale: isOn ? 1.0 : 0.97
                    checkable: false
                    checked: isOn
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: modelData.name
                    onClicked: picker.toggled(modelData.kind)

                    Behavior on scale {
                        NumberAnimation {
                            duration: 220
                            easing.type: Easing.OutBack
                        }
                    }

                    background: Rectangle {
                        radius: height / 2
                        color: toggle.isOn ? Qt.rgba(toggle.tint.r, toggle.tint.g, toggle.tint.b, 0.25)
                                         : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.08)
                        border.width: 1
                        border.color: toggle.isOn ? Qt.rgba(toggle.tint.r, toggle.tint.g, toggle.tint.b, 0.6)
                                                : "transparent"
                    }

                    contentItem: RowLayout {
                        spacing: 6

                        EditorGlyph {
                            name: toggle.modelData.symbol
                            color: toggle.isOn ? toggle.tint : Theme.secondaryText
                            size: 12
                        }
                        Label {
                            Layout.fillWidth: true
                            text: toggle.modelData.name
                            font.pixelSize: 12
                            color: toggle.isOn ? picker.palette.windowText : Theme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}
