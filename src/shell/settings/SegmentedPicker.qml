pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A row of joined segments of which one is chosen, for a choice among a few options.
Rectangle {
    id: picker

    // [{ value, text }] in order.
    property var options: []
    property string value
    // What is chosen, for a screen reader, which hears the segments as one group of radio buttons.
    property string title

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    signal picked(string value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 7
    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.07)

    Row {
        id: segments

        anchors.centerIn: parent
        spacing: 2

        Repeater {
            model: picker.options

            // A screen reader hears radio buttons, the chosen one checked.
            delegate: T.RadioButton {
                id: segment

                // A screen reader presses and toggles as a click does.
                Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                required property var modelData

                text: segment.modelData.text
                readonly property bool chosen: picker.value === segment.modelData.value

                autoExclusive: false
                checked: chosen
                onToggled: checked = Qt.binding(() => segment.chosen)
                implicitWidth: Math.max(76, implicitContentWidth + 24)
                implicitHeight: implicitContentHeight + 10
                onClicked: {
                    if (picker.value !== segment.modelData.value)
                        picker.picked(segment.modelData.value);
                }

                contentItem: Label {
                    text: segment.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.weight: segment.checked ? Font.DemiBold : Font.Normal
                }
                background: Rectangle {
                    radius: 5
                    color: segment.checked ? (Theme.isDark ? Qt.lighter(Theme.window, 1.6) : "white")
                                           : segment.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.05)
                                                             : "transparent"
                    border.width: segment.checked ? 1 : 0
                    border.color: Theme.hairline
                }
            }
        }
    }
}
