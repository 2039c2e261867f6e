pragma Singleton

import QtQuick
import Varnholt.Core

// Colours, timings and the reduce-motion flag that every view shares. Colours come from the
// desktop's palette, so dark mode follows the desktop.
QtObject {
    readonly property SystemPalette system: SystemPalette {
        colorGroup: SystemPalette.Active
    }
    readonly property bool isDark: system.window.hslLightness < 0.5

    readonly property color window: system.window
    readonly property color text: system.windowText
    readonly property color secondaryText: Qt.rgba(text.r, text.g, text.b, 0.6)
    readonly property color accent: system.highlight
    readonly property color problem: "#ff9500"
    // The translucent fill behind banners and tiles.
    readonly property color material: isDark ? Qt.rgba(0.16, 0.16, 0.17, 0.96) : Qt.rgba(0.98, 0.98, 0.98, 0.96)
    readonly property color hairline: Qt.rgba(text.r, text.g, text.b, 0.1)

    // `over` laid on `base` at the given opacity, as one colour.
    function blend(base, over, amount) {
        return Qt.rgba(base.r + (over.r - base.r) * amount, base.g + (over.g - base.g) * amount,
                       base.b + (over.b - base.b) * amount, base.a + (1 - base.a) * amount);
    }

    readonly property real calloutPointSize: Math.max(8, Qt.application.font.pointSize - 1)
    readonly property real titlePointSize: Qt.application.font.pointSize * 1.5

    readonly property bool reduceMotion: Motion.reduced

    // Durations in milliseconds. Springs are eased curves of their response time.
    readonly property int noticeSpring: 350
    readonly property int shellSpring: 400
    readonly property int noticeFadeOut: 250
    readonly property int modeSwitch: 450
    readonly property int pulse: 700
}
