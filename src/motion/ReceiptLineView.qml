import QtQuick
import QtQuick.Shapes
import Varnholt.Core

// One line of a sitting's receipt: the title, the source and time, a dashed rule, a label with its
// value, a project with its bar and subfolders, or a closing line. The receipt is read aloud as a
// whole, so its lines are hidden from accessibility one by one.
Column {
    id: lineView

    required property receiptLine line
    required property color ink
    readonly property string kind: line.kind
    readonly property color secondaryInk: Theme.withAlpha(ink, 0.6)
    readonly property string mono: "monospace"
    // A long source name wraps, but only so far.
    readonly property int nameLines: 3
    // How far above its place the line is while it prints.
    property real drop: 0

    spacing: 4
    transform: Translate {
        y: -lineView.drop
    }
    Accessible.ignored: true

    Text {
        width: lineView.width
        visible: lineView.kind === "title"
        horizontalAlignment: Text.AlignHCenter
        text: lineView.line.text
        textFormat: Text.PlainText
        font.family: lineView.mono
        font.pixelSize: Theme.bodySize
        font.weight: Font.Bold
        font.letterSpacing: 3
        color: lineView.ink
    }

    Text {
        width: lineView.width
        visible: lineView.kind === "when" || lineView.kind === "clear" || lineView.kind === "bye"
        horizontalAlignment: Text.AlignHCenter
        text: lineView.line.text
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: lineView.nameLines
        elide: Text.ElideRight
        font.family: lineView.mono
        font.pixelSize: lineView.kind === "clear" ? Theme.bodySize : Theme.captionSize
        font.weight: lineView.kind === "clear" ? Font.Bold : Font.Normal
        color: lineView.kind === "clear" ? lineView.ink : lineView.secondaryInk
    }

    // A dashed rule with a little air above and below.
    Item {
        width: lineView.width
        height: 7
        visible: lineView.kind === "rule"

        Shape {
            y: 3
            width: parent.width
            height: 1

            ShapePath {
                strokeColor: Theme.withAlpha(lineView.ink, 0.35)
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 3]
                capStyle: ShapePath.FlatCap
                fillColor: "transparent"
                startX: 0
                startY: 0.5

                PathLine {
                    x: lineView.width
                    y: 0.5
                }
            }
        }
    }

    Item {
        width: lineView.width
        height: Math.max(labelText.height, labelValue.height)
        visible: lineView.kind === "label"

        Text {
            id: labelText

            width: parent.width - labelValue.width - 12
            anchors.verticalCenter: parent.verticalCenter
            text: lineView.line.text
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: lineView.nameLines
            elide: Text.ElideRight
            font.family: lineView.mono
            font.pixelSize: Theme.calloutSize
            color: lineView.ink
        }
        Text {
            id: labelValue

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: lineView.line.value
            textFormat: Text.PlainText
            font.family: lineView.mono
            font.pixelSize: Theme.calloutSize
            color: lineView.ink
        }
    }

    // A project: its dot, name and count, a bar as long as its share, and its subfolders.
    Item {
        width: lineView.width
        height: projectName.height
        visible: lineView.kind === "project"

        Rectangle {
            id: dot

            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: bar.color
        }
        Text {
            id: projectName

            anchors.left: dot.right
            anchors.leftMargin: 6
            width: parent.width - 14 - projectCount.width - 12
            text: lineView.line.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: lineView.mono
            font.pixelSize: Theme.calloutSize
            color: lineView.ink
        }
        Text {
            id: projectCount

            anchors.right: parent.right
            text: lineView.line.value
            textFormat: Text.PlainText
            font.family: lineView.mono
            font.pixelSize: Theme.calloutSize
            color: lineView.ink
        }
    }
    Rectangle {
        id: bar

        width: Math.max(6, lineView.line.bar * lineView.width)
        height: 5
        radius: 2.5
        visible: lineView.kind === "project"
        color: lineView.line.hasColor ? Theme.projectColor(lineView.line.colorIndex) : "#8e8e93"
    }
    Text {
        width: lineView.width
        visible: lineView.kind === "project" && lineView.line.roles !== ""
        text: lineView.line.roles
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: lineView.mono
        font.pixelSize: Theme.captionSize
        color: lineView.secondaryInk
    }

    Text {
        width: lineView.width
        visible: lineView.kind === "more"
        text: lineView.line.text
        textFormat: Text.PlainText
        font.family: lineView.mono
        font.pixelSize: Theme.captionSize
        color: lineView.ink
    }
}
