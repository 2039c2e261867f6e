pragma Singleton

import QtQuick
import Varnholt.Core

// The design tokens every view shares: colours, type sizes, timings and the reduce-motion flag.
// Window and text colours come from the desktop's palette and the shades below derive from them,
// so dark mode is worked out here once and follows the desktop; the project palette and the
// program's own accent come from DesignColors.
QtObject {
    readonly property SystemPalette system: SystemPalette {
        colorGroup: SystemPalette.Active
    }
    readonly property bool isDark: system.window.hslLightness < 0.5

    readonly property color window: system.window
    readonly property color text: system.windowText
    readonly property color secondaryText: Qt.rgba(text.r, text.g, text.b, 0.6)
    readonly property color tertiaryText: Qt.rgba(text.r, text.g, text.b, 0.36)
    readonly property color accent: system.highlight
    readonly property color problem: "#ff9500"
    readonly property color orange: isDark ? "#ff9f0a" : "#ff9500"
    readonly property color destructive: isDark ? "#ff6961" : "#d70015"
    // The program's own accent, distinct from the desktop's.
    readonly property color designAccent: DesignColors.accent(isDark)
    // The translucent fill behind banners and tiles.
    readonly property color material: isDark ? Qt.rgba(0.16, 0.16, 0.17, 0.96) : Qt.rgba(0.98, 0.98, 0.98, 0.96)
    readonly property color hairline: Qt.rgba(text.r, text.g, text.b, 0.1)
    readonly property color separator: Qt.rgba(text.r, text.g, text.b, isDark ? 0.16 : 0.12)
    // The faintest fill of the hierarchy: key caps, troughs, fields.
    readonly property color quaternaryFill: Qt.rgba(text.r, text.g, text.b, isDark ? 0.16 : 0.08)
    // The paper of cards, panels and grouped rows, a step lighter than the window in dark themes.
    readonly property color cardFill: isDark ? Qt.lighter(window, 1.3) : "white"

    // A project's colour; any index wraps onto the eight of the palette.
    function projectColor(index) {
        return DesignColors.projectColor(index);
    }
    // The colour of a kind of file, by its stored name ("image" …).
    function kindTint(kind) {
        return DesignColors.kindTint(kind);
    }
    function withAlpha(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha);
    }

    // `over` laid on `base` at the given opacity, as one colour.
    function blend(base, over, amount) {
        return Qt.rgba(base.r + (over.r - base.r) * amount, base.g + (over.g - base.g) * amount,
                       base.b + (over.b - base.b) * amount, base.a + (1 - base.a) * amount);
    }

    // Text sizes in points, after the design's type styles over the desktop's font size.
    readonly property real basePointSize: Application.font.pointSize > 0 ? Application.font.pointSize : 10
    readonly property real captionPointSize: Math.max(7, basePointSize * 10 / 13)
    readonly property real calloutPointSize: Math.max(8, basePointSize * 12 / 13)
    readonly property real title3PointSize: basePointSize * 15 / 13
    readonly property real titlePointSize: basePointSize * 1.5

    // Text sizes in pixels, after the design's type styles.
    readonly property int captionSize: 11
    readonly property int calloutSize: 12
    readonly property int bodySize: 13
    readonly property int title3Size: 15
    readonly property int title2Size: 17
    readonly property int titleSize: 22

    readonly property bool reduceMotion: Motion.reduced

    // Whether something drawn with this visibility (an item's `visible`) in a window of this
    // visibility (its `Window.visibility`) can be seen. Endless animations run only while it can:
    // a window left alone, minimised or waiting in the tray draws nothing and wakes no timer.
    function canBeSeen(visible, windowVisibility) {
        return visible && windowVisibility !== Window.Hidden && windowVisibility !== Window.Minimized;
    }

    // Durations in milliseconds. Springs are eased curves of their response time.
    readonly property int noticeSpring: 350
    readonly property int shellSpring: 400
    readonly property int noticeFadeOut: 250
    readonly property int modeSwitch: 450
    readonly property int pulse: 700
}
