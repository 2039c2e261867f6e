import QtQuick

// The title and the line under it at the top of a first-run page.
Column {
    id: header

    property string title
    property string detail

    spacing: 8

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: 32
        font.bold: true
        color: Theme.text
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, 560)
        text: header.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.title3Size
        color: Theme.secondaryText
    }
}
