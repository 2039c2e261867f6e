import QtQuick

// A stand-in for the named symbols the editor shows: a drawn folder, otherwise a text glyph.
Item {
    id: glyph

    property string name
    property color color: "black"
    property real size: 13
    property int weight: Font.Normal

    readonly property var glyphs: ({
            "plus": "+",
            "minus.circle": "\u2296",
            "chevron.down": "\u2304",
            "photo": "\u25a7",
            "paintbrush.pointed": "\u270e",
            "scribble.variable": "\u2712",
            "film": "\u25b6",
            "waveform": "\u266b",
            "doc.text": "\u25a4",
            "rectangle.on.rectangle.angled": "\u25ad",
            "tablecells": "\u25a6",
            "archivebox": "\u25a5",
            "textformat": "A",
            "chevron.left.forwardslash.chevron.right": "\u2039\u203a",
            "doc": "\u25af"
        })
    readonly property bool isFolder: name === "folder" || name === "folder.fill"

    implicitWidth: isFolder ? size * 1.2 : text.implicitWidth
    implicitHeight: size

    Item {
        visible: glyph.isFolder
        anchors.centerIn: parent
        width: glyph.size * 1.15
        height: glyph.size * 0.9

        Rectangle {
            width: parent.width * 0.45
            height: parent.height * 0.4
            radius: 1.5
            color: glyph.color
        }
        Rectangle {
            y: parent.height * 0.18
            width: parent.width
            height: parent.height * 0.82
            radius: 2
            color: glyph.color
        }
    }

    Text {
        id: text
        visible: !glyph.isFolder
        anchors.centerIn: parent
        text: glyph.glyphs[glyph.name] ?? ""
        color: glyph.color
        font.pixelSize: glyph.size
        font.weight: glyph.weight
    }
}
