pragma ComponentBehavior: Bound

import QtQuick

// Where the first run stands: one dot per step, the current one wide and tinted.
Row {
    id: dots

    property int count: 4
    property int current: 0

    spacing: 7
    Accessible.role: Accessible.StaticText
    Accessible.name: "Step " + (dots.current + 1) + " of " + dots.count

    Repeater {
        model: dots.count

        Rectangle {
            required property int index

            height: 7
            width: index === dots.current ? 22 : 7
            radius: 3.5
            color: index === dots.current ? Theme.accent : Theme.withAlpha(Theme.secondaryText, 0.35)

            Behavior on width {
                SpringMotion { response: 0.45; damping: 0.7 }
            }
            Behavior on color {
                ColorAnimation { duration: 200 }
            }
        }
    }
}
