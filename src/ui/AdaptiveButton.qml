import QtQuick
import QtQuick.Controls
import Varnholt.Core

// A button in the bordered style, or the bordered prominent style filled with `tint`. (Where a
// glass material exists these would be glass buttons; this desktop has none.) Its content is
// whatever the caller puts in `contentItem`, usually a row of a symbol, a text and a key cap.
Button {
    id: button

    property bool prominent: false
    property color tint: Theme.accent

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Theme.calloutSize
    palette.buttonText: prominent ? "white" : Theme.text
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        implicitHeight: 28
        radius: 7
        color: {
            const pressed = button.down ? 0.12 : button.hovered ? 0.06 : 0;
            if (button.prominent)
                return Qt.darker(button.tint, 1 + pressed * 2);
            return Theme.blend(Theme.cardFill, Theme.text, 0.03 + pressed);
        }
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? (button.prominent ? Theme.text : Theme.accent)
                                         : button.prominent ? Qt.darker(button.tint, 1.15) : Theme.separator
    }
}
