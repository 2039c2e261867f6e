import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// One new card: its picture, its title and where and when it came from. Clicking shows its source.
AbstractButton {
    id: row

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    required property inboxRow modelData
    property bool live: true
    // Whether a new row moves in from above, fading in, when it is made.
    property bool motion: false
    // How much of its height a moving row takes in the column yet: what is below slides down on the
    // same spring as the row moves in.
    property real reveal: 1

    function joined(first: string, second: string): string {
        return first !== "" && second !== "" ? first + " " + second : first + second;
    }

    objectName: "inboxRow"
    Layout.preferredHeight: implicitHeight * reveal
    hoverEnabled: true
    transform: Translate {
        id: entry
    }
    Component.onCompleted: {
        if (motion && modelData.inserted)
            moveIn.start();
    }
    // A panel that goes away stops at once.
    onMotionChanged: {
        if (!motion)
            moveIn.complete();
    }

    padding: 6
    text: modelData.title
    Accessible.name: text

    background: Rectangle {
        radius: 9
        color: row.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.07) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 10

        Item {
            implicitWidth: 32
            implicitHeight: 32
            Accessible.ignored: true

            StackedEdges {
                anchors.fill: parent
                count: row.modelData.companionCount
                corner: 7
                spread: 0.35
            }
            ThumbnailView {
                anchors.fill: parent
                url: row.modelData.url
                kind: row.modelData.kind
                side: 64
                radius: 7
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Label {
                Layout.fillWidth: true
                text: row.modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Theme.text
                font.pixelSize: Theme.bodySize
                Accessible.ignored: true
            }
            Label {
                Layout.fillWidth: true
                text: row.joined(row.joined(row.modelData.companionsText, row.modelData.domainText), added.text)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
                Accessible.ignored: true
            }
        }
    }

    RelativeDate {
        id: added

        date: row.modelData.addedDate
        active: row.live
    }

    ParallelAnimation {
        id: moveIn

        SpringMotion {
            target: entry
            property: "y"
            from: -row.implicitHeight
            to: 0
        }
        SpringMotion {
            target: row
            property: "opacity"
            from: 0
            to: 1
        }
        SpringMotion {
            target: row
            property: "reveal"
            from: 0
            to: 1
        }
    }
}
