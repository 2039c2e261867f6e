import QtQuick

// A dashed rounded rectangle drawn inside the item's edge.
Canvas {
    id: outline

    property real radius: 16
    property color color: "gray"
    property real lineWidth: 1
    property real dash: 4
    property real gap: 4

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onColorChanged: requestPaint()
    onPaint: {
        const context = getContext("2d");
        const inset = lineWidth / 2;
        const right = width - inset;
        const bottom = height - inset;
        const r = Math.max(0, Math.min(radius - inset, (right - inset) / 2, (bottom - inset) / 2));
        context.reset();
        context.strokeStyle = outline.color;
        context.lineWidth = lineWidth;
        context.setLineDash([dash / lineWidth, gap / lineWidth]);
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
