import QtQuick
import QtQuick.Templates as T
import Varnholt.Core

// The face of a button in the bordered style, or in the bordered prominent style filled with
// `tint`; it follows its button's hover, press and keyboard focus.
Rectangle {
    id: face

    required property T.AbstractButton button
    property bool prominent: false
    property color tint: Theme.accent

    implicitHeight: 28
    radius: 7
    color: {
        const pressed = face.button.down ? 0.12 : face.button.hovered ? 0.06 : 0;
        if (face.prominent)
            return Qt.darker(face.tint, 1 + pressed * 2);
        return Theme.blend(Theme.cardFill, Theme.text, 0.03 + pressed);
    }
    border.width: face.button.visualFocus ? 2 : 1
    border.color: face.button.visualFocus ? (face.prominent ? Theme.text : Theme.accent)
                                          : face.prominent ? Qt.darker(face.tint, 1.15) : Theme.separator
}
