import QtQuick

// A block of a first-run page that fades in and rises 18 points into place once its page has
// appeared, after its own delay. With reduced motion it only fades; until the page appears it
// stays invisible.
Item {
    id: rise

    property bool appeared: false
    // Seconds after the page appeared.
    property real delay: 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        width: rise.width
        height: rise.height
        opacity: 0
        y: Theme.reduceMotion ? 0 : 18
    }

    SequentialAnimation {
        id: rising

        PauseAnimation { duration: rise.delay * 1000 }
        ParallelAnimation {
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: 350; easing.type: Easing.OutCubic }
            SpringMotion { target: holder; property: "y"; to: 0; response: 0.55; damping: 0.8 }
        }
    }

    function start() {
        if (appeared && !rising.running && holder.opacity === 0)
            rising.start();
    }

    onAppearedChanged: start()
    Component.onCompleted: start()
}
