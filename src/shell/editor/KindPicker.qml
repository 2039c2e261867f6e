pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T

// The thirteen file kinds as toggles: the kinds a subfolder is suggested for.
Pane {
    id: picker

    // The kinds that are on, as kind numbers.
    property var accepts: []
    // Every kind with its name, symbol and tint, in kind order.
    property list<kindChoice> kinds

    signal toggled(int kind)

    // Gives the keyboard to the first toggle.
    function takeFocus() {
        const first = toggles.itemAt(0);
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason);
    }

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
                id: toggles

                model: picker.kinds

                delegate: T.CheckBox {
                    id: toggle

                    // A screen reader presses and toggles as a click does.
                    Accessible.onPressAction: if (toggle.enabled) { toggle.toggle(); toggle.toggled(); toggle.clicked(); }
                    Accessible.onToggleAction: if (toggle.enabled) { toggle.toggle(); toggle.toggled(); toggle.clicked(); }
                    required property kindChoice modelData
                    readonly property bool isOn: picker.accepts.indexOf(modelData.kind) >= 0
                    readonly property color tint: modelData.tint

                    objectName: "kindToggle" + modelData.kind
                    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                            implicitContentWidth + leftPadding + rightPadding)
                    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                             implicitContentHeight + topPadding + bottomPadding)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 118
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    scale: isOn ? 1.0 : 0.97
                    // The kinds decide; a click only asks for the change.
                    checked: isOn
                    onToggled: checked = Qt.binding(() => toggle.isOn)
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

                        FocusRing {
                            shown: toggle.visualFocus
                            cornerRadius: parent.radius
                        }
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
