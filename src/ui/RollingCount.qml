pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// A count whose digits roll when it changes: each digit that changes slides out as its new one
// slides in, upwards when the count rises and downwards when it falls (or always upwards when
// `countsDown` is false); the other digits stay still. Digits take equal widths, so the count
// does not jitter. Under reduce motion the new count just replaces the old one.
Item {
    id: count

    property int value: 0
    // Text after the number (" left").
    property string suffix
    property bool countsDown: true
    property font font
    property color color: Theme.text

    // The way the digits roll: 1 up (the new digit comes from below), -1 down.
    property int direction: 1
    readonly property string digits: String(value)
    readonly property string text: digits + suffix

    implicitWidth: digitRow.width + suffixText.implicitWidth
    implicitHeight: Math.ceil(digitWidth.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    property int shownValue: value
    onValueChanged: {
        direction = !countsDown || value >= shownValue ? 1 : -1;
        shownValue = value;
    }

    TextMetrics {
        id: digitWidth

        font: count.font
        text: "0"
    }

    // Units first, from the right, so a digit keeps its place when the count gains or loses one.
    Row {
        id: digitRow

        layoutDirection: Qt.RightToLeft
        Accessible.ignored: true

        Repeater {
            model: count.digits.length

            Item {
                id: place

                required property int index
                readonly property string digit: count.digits.charAt(count.digits.length - 1 - index)
                // The digit rolling out, and the one shown before this change.
                property string previous
                property string last
                property real roll: 1

                width: Math.ceil(digitWidth.advanceWidth)
                height: count.implicitHeight
                clip: true

                Component.onCompleted: last = digit
                onDigitChanged: {
                    previous = last;
                    last = digit;
                    rolling.stop();
                    roll = Theme.reduceMotion ? 1 : 0;
                    if (!Theme.reduceMotion)
                        rolling.start();
                }

                Text {
                    y: -count.direction * place.roll * place.height
                    visible: place.roll < 1
                    opacity: 1 - place.roll
                    width: place.width
                    horizontalAlignment: Text.AlignHCenter
                    text: place.previous
                    font: count.font
                    color: count.color
                }
                Text {
                    y: count.direction * (1 - place.roll) * place.height
                    opacity: place.roll
                    width: place.width
                    horizontalAlignment: Text.AlignHCenter
                    text: place.digit
                    font: count.font
                    color: count.color
                }

                NumberAnimation {
                    id: rolling

                    target: place
                    property: "roll"
                    to: 1
                    duration: Spring.duration(0.35, 0.8)
                    easing: Spring.easing(0.35, 0.8)
                }
            }
        }
    }

    Text {
        id: suffixText

        x: digitRow.width
        text: count.suffix
        font: count.font
        color: count.color
    }
}
