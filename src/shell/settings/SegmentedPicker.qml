pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// A row of joined segments of which one is chosen, for a choice among a few options.
Rectangle {
    id: picker

    // [{ value, text }] in order.
    property var options: []
    property string value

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

            delegate: AbstractButton {
                id: segment

                required property var modelData

                text: segment.modelData.text
                checked: picker.value === segment.modelData.value
                implicitWidth: Math.max(76, implicitContentWidth + 24)
                implicitHeight: implicitContentHeight + 10
                Accessible.role: Accessible.RadioButton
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
