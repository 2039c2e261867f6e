pragma Singleton

import QtQuick

// The shades and type sizes of cards, derived from the desktop palette in Theme so that they suit
// light and dark themes alike.
QtObject {
    readonly property bool isDark: Theme.isDark
    readonly property color text: Theme.text

    // The paper of cards and panels, a step lighter than the window in dark themes.
    readonly property color card: isDark ? Qt.lighter(Theme.window, 1.3) : "#ffffff"
    readonly property color separator: Qt.rgba(text.r, text.g, text.b, isDark ? 0.16 : 0.12)
    readonly property color secondaryText: Theme.secondaryText
    readonly property color quaternaryFill: Qt.rgba(text.r, text.g, text.b, 0.08)
    readonly property color accent: Theme.accent
    readonly property color orange: isDark ? "#ff9f0a" : "#ff9500"
    // The program's own accent: warm brown on light backgrounds, orange on dark ones.
    readonly property color designAccent: Theme.designAccent

    readonly property real basePointSize: Qt.application.font.pointSize > 0 ? Qt.application.font.pointSize : 10
    readonly property real title3: basePointSize * 15 / 13
    readonly property real callout: basePointSize * 12 / 13
    readonly property real caption: Math.max(7, basePointSize * 10 / 13)
}
