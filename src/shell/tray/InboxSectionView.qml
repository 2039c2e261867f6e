pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// One source's new cards in the tray panel: a header with the count, up to five rows, the
// remainder, and the button that sorts the source.
ColumnLayout {
    id: section

    required property inboxSection modelData
    property bool live: true
    // Changes animate only while the panel is in view, and not under reduce motion.
    readonly property bool motion: live && !Theme.reduceMotion

    signal openSource(string sourceID)

    // A panel that goes away stops counting at once.
    onMotionChanged: {
        if (!motion)
            countUp.complete();
    }

    spacing: 8

    RowLayout {
        Layout.fillWidth: true

        SymbolImage {
            name: section.modelData.symbol
            size: 16
            color: Theme.accent
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: section.modelData.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.text
            font.pixelSize: Theme.bodySize
            font.bold: true
        }
        Label {
            // Counts up from what the header said before, while the panel is in view: never down, and
            // on a spring that does not overshoot, so it never shows a number above the new one.
            property int shown: section.modelData.count

            objectName: "inboxCount"
            text: shown === section.modelData.count ? section.modelData.countText : shown + " new"
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
            Accessible.name: section.modelData.countText

            NumberAnimation on shown {
                id: countUp

                from: section.modelData.countBefore
                to: section.modelData.count
                duration: Spring.duration(0.35, 1)
                easing: Spring.easing(0.35, 1)
                running: false
            }
            Component.onCompleted: {
                if (section.motion && section.modelData.countBefore < section.modelData.count)
                    countUp.start();
            }
        }
    }

    Repeater {
        model: section.modelData.rows

        InboxArrivalRow {
            Layout.fillWidth: true
            live: section.live
            motion: section.motion
            onClicked: section.openSource(section.modelData.sourceID)
        }
    }

    Label {
        visible: text !== ""
        text: section.modelData.moreText
        font.pixelSize: Theme.captionSize
        color: Theme.secondaryText
    }

    AdaptiveButton {
        Layout.fillWidth: true
        prominent: true
        text: section.modelData.sortText
        Accessible.name: text
        topPadding: 8
        bottomPadding: 8
        contentItem: RowLayout {
            spacing: 6
            Item {
                Layout.fillWidth: true
            }
            Label {
                Layout.maximumWidth: section.width - 60
                text: section.modelData.sortText
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: "white"
                font.pixelSize: Theme.bodySize
                Accessible.ignored: true
            }
            SymbolImage {
                name: "arrow.right.circle.fill"
                size: 15
                color: "white"
                Accessible.ignored: true
            }
            Item {
                Layout.fillWidth: true
            }
        }
        onClicked: section.openSource(section.modelData.sourceID)
    }
}
