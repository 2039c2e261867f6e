import QtQuick
import Varnholt.Core

// A number animation on the program's one spring, given by its response (seconds) and damping
// fraction: `Behavior on scale { SpringMotion { response: 0.3; damping: 0.65 } }`.
NumberAnimation {
    property real response: 0.35
    property real damping: 0.8

    duration: Spring.duration(response, damping)
    easing: Spring.easing(response, damping)
}
