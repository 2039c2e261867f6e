pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// Where the banner after a folder drop shows: 116 points above the bottom of the detail column.
// Each notice gets a banner of its own that slides in from the bottom edge and fades in; the
// banner it replaces leaves the same way.
Item {
    id: host

    readonly property real bottomSpace: 116
    property BannerPlace current: null

    function follow() {
        if (current)
            current.leave(RootState.noticeKey === "");
        current = RootState.noticeKey === "" ? null : bannerPlace.createObject(host);
    }

    Connections {
        target: RootState

        function onNoticeKeyChanged() {
            host.follow();
        }
    }

    Component.onCompleted: follow()

    component BannerPlace: Item {
        id: place

        // Without motion the banner only fades.
        readonly property real travel: Theme.reduceMotion ? 0 : host.bottomSpace + banner.height
        property real slide: travel

        function leave(dismissed) {
            enter.stop();
            exit.duration = dismissed ? Theme.noticeFadeOut : Theme.noticeSpring;
            leaving.start();
        }

        anchors.fill: parent
        opacity: 0

        ProjectNoticeView {
            id: banner

            objectName: "projectNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            maximumWidth: place.width - 40
            y: place.height - host.bottomSpace - height + place.slide
        }

        ParallelAnimation {
            id: enter

            running: true

            NumberAnimation { target: place; property: "opacity"; to: 1; duration: Theme.noticeSpring; easing.type: Easing.OutCubic }
            NumberAnimation { target: place; property: "slide"; to: 0; duration: Theme.noticeSpring; easing.type: Easing.OutCubic }
        }

        SequentialAnimation {
            id: leaving

            ParallelAnimation {
                NumberAnimation { id: exit; target: place; property: "opacity"; to: 0; easing.type: Easing.OutCubic }
                NumberAnimation { target: place; property: "slide"; to: place.travel; duration: exit.duration; easing.type: Easing.OutCubic }
            }
            ScriptAction { script: place.destroy() }
        }
    }

    Component {
        id: bannerPlace

        BannerPlace { }
    }
}
