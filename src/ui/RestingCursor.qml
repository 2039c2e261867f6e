import QtQuick

// A text field's cursor that blinks for a few seconds after the field takes the keyboard or its
// text or cursor moves, then stays lit: a field left alone draws nothing. Set as a field's
// `cursorDelegate`; `field` is that field.
Rectangle {
    id: cursor

    required property TextInput field

    width: 2
    color: cursor.field.color
    visible: cursor.field.cursorVisible
    Accessible.ignored: true

    property int blinksLeft: 0

    function wake() {
        cursor.opacity = 1;
        cursor.blinksLeft = cursor.visible && !Theme.reduceMotion ? 12 : 0;
        if (cursor.blinksLeft > 0)
            blink.restart();
        else
            blink.stop();
    }

    onVisibleChanged: wake()
    Connections {
        target: cursor.field

        function onCursorPositionChanged() { cursor.wake(); }
        function onTextChanged() { cursor.wake(); }
    }

    // A timer, not an animation: an animation running would have the window draw every frame.
    Timer {
        id: blink

        interval: 530
        repeat: true
        onTriggered: {
            cursor.blinksLeft -= 1;
            cursor.opacity = cursor.blinksLeft % 2 === 0 ? 1 : 0;
            if (cursor.blinksLeft <= 0)
                stop();
        }
    }
}
