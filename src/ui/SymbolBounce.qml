import QtQuick
import Varnholt.Core

// A symbol's bounce: `target` grows and settles back once each time `play()` is called, and
// once on appearing when `onAppear` is set. Nothing moves while motion is reduced.
SequentialAnimation {
    id: bounce

    property Item target
    property bool onAppear: false
    property bool appeared: false

    function play() {
        if (!Theme.reduceMotion && target)
            restart();
    }

    NumberAnimation { target: bounce.target; property: "scale"; to: 1.22; duration: 120; easing.type: Easing.OutQuad }
    SpringMotion {
        target: bounce.target
        property: "scale"
        to: 1
        response: 0.35
        damping: 0.45
    }

    Component.onCompleted: {
        if (onAppear && !appeared) {
            appeared = true;
            play();
        }
    }
}
