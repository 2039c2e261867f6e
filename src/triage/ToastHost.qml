pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The sorting model's toast: a capsule 116 points above the bottom that comes in from the bottom
// edge, stays 2.6 seconds and leaves the same way. A new toast replaces the old one at once.
Item {
    id: host

    required property TriageModel triageModel
    readonly property real bottomSpace: 116
    // A long text is cut in the middle to fit the screen.
    readonly property real widestText: Math.max(0, width - 40 - 32 - 22)
    property ToastPlace current: null

    function follow() {
        if (current)
            current.leave();
        const toast = triageModel.toast;
        current = toast ? toastPlace.createObject(host, {"toast": toast}) : null;
    }

    Connections {
        target: host.triageModel

        function onToastChanged() {
            host.follow();
        }
    }

    Component.onCompleted: follow()

    component ToastPlace: Item {
        id: place

        required property var toast
        readonly property real travel: Theme.reduceMotion ? 0 : host.bottomSpace + capsule.height
        property real slide: travel

        function leave() {
            enter.stop();
            leaving.start();
        }

        anchors.fill: parent
        opacity: 0
        // Shown from its first frame on, so a screen reader hears the toast as it comes.
        visible: opacity > 0

        Item {
            id: capsule

            objectName: "toast"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            readonly property string text: place.toast.text
            readonly property bool isProblem: place.toast.isProblem

            anchors.horizontalCenter: parent.horizontalCenter
            y: place.height - host.bottomSpace - height + place.slide
            width: row.implicitWidth + 32
            height: row.implicitHeight + 18

            GlassSurface {
                anchors.fill: parent
                radius: height / 2
                elevated: true
                tint: place.toast.isProblem ? Theme.withAlpha(Theme.problem, 0.3) : "transparent"
            }
            Row {
                id: row

                anchors.centerIn: parent
                spacing: 8

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: place.toast.symbol
                    size: 14
                    color: Theme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, host.widestText)
                    text: place.toast.text
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: Theme.calloutSize
                    color: Theme.text
                }
            }
        }

        Timer {
            interval: 2600
            running: true
            onTriggered: host.triageModel.dismissToast(place.toast.id)
        }

        ParallelAnimation {
            id: enter

            running: true

            NumberAnimation { target: place; property: "opacity"; to: 1; duration: Spring.duration(0.35, 0.8); easing: Spring.easing(0.35, 0.8) }
            NumberAnimation { target: place; property: "slide"; to: 0; duration: Spring.duration(0.35, 0.8); easing: Spring.easing(0.35, 0.8) }
        }

        SequentialAnimation {
            id: leaving

            ParallelAnimation {
                NumberAnimation { target: place; property: "opacity"; to: 0; duration: 250; easing.type: Easing.OutQuad }
                NumberAnimation { target: place; property: "slide"; to: place.travel; duration: 250; easing.type: Easing.OutQuad }
            }
            ScriptAction { script: place.destroy() }
        }
    }

    Component {
        id: toastPlace

        ToastPlace { }
    }
}
