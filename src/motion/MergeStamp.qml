import QtQuick

// The stamp that lands where a duplicate merged: its words in capitals, in a pink frame, tilted.
// Read aloud as written.
Item {
    id: stamp

    property string text
    property bool compact: false
    readonly property real size: compact ? 15 : 30
    readonly property color ink: Theme.isDark ? "#ff375f" : "#ff2d55"

    implicitWidth: label.implicitWidth + size
    implicitHeight: label.implicitHeight + 0.4 * size
    rotation: -9

    Accessible.role: Accessible.StaticText
    Accessible.name: stamp.text

    Rectangle {
        anchors.fill: parent
        radius: 0.3 * stamp.size
        color: Theme.withAlpha(stamp.ink, 0.08)
        border.color: stamp.ink
        border.width: 0.12 * stamp.size
    }
    Text {
        id: label

        anchors.centerIn: parent
        text: stamp.text.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: stamp.size
        font.weight: Font.Black
        font.letterSpacing: 0.06 * stamp.size
        color: stamp.ink
        Accessible.ignored: true
    }
}
