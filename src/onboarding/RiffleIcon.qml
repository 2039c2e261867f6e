pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The program's picture over a small fan of file cards. A click riffles the cards and pulses the
// picture; it floats gently for a while after it appears or is clicked, then rests.
Item {
    id: riffle

    property OnboardingModel model
    property bool isFanned: false
    readonly property var kinds: ["image", "video", "document", "audio"]
    readonly property var colorIndexes: [4, 2, 1, 3]

    implicitWidth: 320
    implicitHeight: 210
    Accessible.ignored: true

    Item {
        id: floating

        anchors.fill: parent

        Repeater {
            model: 4

            Rectangle {
                id: card

                required property int index
                readonly property real spread: index - 1.5

                x: (riffle.width - width) / 2 + (riffle.isFanned ? spread * 46 : 0)
                y: (riffle.height - height) / 2 + (riffle.isFanned ? 6 * Math.abs(spread) - 34 : 10)
                width: 70
                height: 88
                radius: 12
                rotation: riffle.isFanned ? spread * 16 : 0
                transformOrigin: Item.Bottom
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.35)
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(Theme.projectColor(riffle.colorIndexes[card.index]), 1.15) }
                    GradientStop { position: 1; color: Theme.projectColor(riffle.colorIndexes[card.index]) }
                }

                Behavior on x {
                    SequentialAnimation {
                        PauseAnimation { duration: 50 * card.index }
                        SpringMotion { response: 0.5; damping: 0.62 }
                    }
                }
                Behavior on y {
                    SequentialAnimation {
                        PauseAnimation { duration: 50 * card.index }
                        SpringMotion { response: 0.5; damping: 0.62 }
                    }
                }
                Behavior on rotation {
                    SequentialAnimation {
                        PauseAnimation { duration: 50 * card.index }
                        SpringMotion { response: 0.5; damping: 0.62 }
                    }
                }

                SymbolImage {
                    anchors.centerIn: parent
                    name: DesignColors.kindSymbol(riffle.kinds[card.index])
                    size: 26
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
            }
        }

        Image {
            id: icon

            anchors.centerIn: parent
            width: 148
            height: 148
            source: "qrc:/icons/varnholt.svg"
            sourceSize.width: 296
            sourceSize.height: 296
            smooth: true
        }

        MouseArea {
            anchors.fill: parent
            onClicked: riffle.riffleOnce()
        }
    }

    SequentialAnimation {
        id: pulse

        NumberAnimation { target: icon; property: "scale"; to: 0.9; duration: 120; easing.type: Easing.OutQuad }
        NumberAnimation { target: icon; property: "scale"; to: 1.06; duration: 180; easing.type: Easing.OutQuad }
        SpringMotion { target: icon; property: "scale"; to: 1; response: 0.5; damping: 0.55 }
    }

    // A float of a few slow breaths; an endless one would keep an idle window drawing.
    SequentialAnimation {
        id: floatAnimation

        loops: 4
        NumberAnimation { target: floating; property: "y"; to: 3; duration: 2400; easing.type: Easing.InOutQuad }
        NumberAnimation { target: floating; property: "y"; to: -5; duration: 2400; easing.type: Easing.InOutQuad }
        onFinished: settle.start()
    }
    NumberAnimation {
        id: settle

        target: floating
        property: "y"
        to: 0
        duration: 1200
        easing.type: Easing.InOutQuad
    }

    Timer {
        id: spread

        interval: 160
        onTriggered: riffle.isFanned = true
    }
    Timer {
        id: firstSpread

        interval: 380
        running: !Theme.reduceMotion
        onTriggered: riffle.isFanned = true
    }

    function breathe() {
        if (Theme.reduceMotion) {
            floating.y = 3;
            return;
        }
        settle.stop();
        floatAnimation.restart();
    }

    function riffleOnce() {
        pulse.restart();
        if (model)
            model.playTap();
        if (!Theme.reduceMotion) {
            isFanned = false;
            if (!spread.running)
                spread.start();
        }
        breathe();
    }

    Component.onCompleted: {
        if (Theme.reduceMotion)
            isFanned = true;
        breathe();
    }
}
