import QtQuick

// Groups floating controls that a glass material would draw as one. Without glass, which is
// always the case here, it lays out nothing of its own: the content keeps its size and spacing.
Item {
    property real spacing: 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        anchors.fill: parent
    }
}
