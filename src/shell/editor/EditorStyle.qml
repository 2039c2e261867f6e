import QtQuick

// The editor's shades, all derived from the text colour of the palette in use so that they suit
// light and dark themes alike.
QtObject {
    property color text: "black"
    property color window: "white"

    readonly property bool dark: window.hslLightness < 0.5
    readonly property color secondary: Qt.rgba(text.r, text.g, text.b, 0.62)
    readonly property color tertiary: Qt.rgba(text.r, text.g, text.b, 0.38)
    readonly property color quaternaryFill: Qt.rgba(text.r, text.g, text.b, 0.07)
    readonly property color separator: Qt.rgba(text.r, text.g, text.b, 0.13)
    readonly property color groupFill: dark ? Qt.lighter(window, 1.35) : Qt.rgba(1, 1, 1, 1)
    readonly property color problem: dark ? "#ff6961" : "#d70015"
}
