import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The tile the slot bar shows while folders are dragged over it: tinted, dashed and pulsing.
Item {
    id: tile

    property color color: Theme.accent
    property real pulse

    implicitWidth: label.implicitWidth + 28
    implicitHeight: Math.max(52, label.implicitHeight + 20)
    scale: Theme.reduceMotion ? 1.0 : pulse

    SequentialAnimation on pulse {
        running: !Theme.reduceMotion && Theme.canBeSeen(tile.visible, tile.Window.visibility)
        loops: Animation.Infinite

        NumberAnimation {
            from: 1.0
            to: 1.04
            duration: Theme.pulse
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            to: 1.0
            duration: Theme.pulse
            easing.type: Easing.InOutQuad
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.blend(Theme.material, tile.color, 0.35)
        border.width: 0.5
        border.color: Theme.hairline
    }

    // The dashed border, drawn inside the tile's edge: dashes of 5 points, gaps of 4.
    Canvas {
        id: border

        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d");
            const inset = 0.75;
            const right = width - inset;
            const bottom = height - inset;
            const r = Math.max(0, Math.min(16 - inset, (right - inset) / 2, (bottom - inset) / 2));
            context.reset();
            context.strokeStyle = Qt.rgba(tile.color.r, tile.color.g, tile.color.b, 0.9);
            context.lineWidth = 1.5;
            context.setLineDash([5, 4]);
            context.beginPath();
            context.moveTo(inset + r, inset);
            context.arcTo(right, inset, right, bottom, r);
            context.arcTo(right, bottom, inset, bottom, r);
            context.arcTo(inset, bottom, inset, inset, r);
            context.arcTo(inset, inset, right, inset, r);
            context.closePath();
            context.stroke();
        }
    }

    onColorChanged: border.requestPaint()

    Row {
        id: label

        anchors.centerIn: parent
        spacing: 6

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder.badge.plus"
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Drop to make a project"
            font.pointSize: Theme.calloutPointSize
            font.weight: Font.Medium
        }
    }
}
