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

    signal openSource(string sourceID)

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
            text: section.modelData.countText
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
        }
    }

    Repeater {
        model: section.modelData.rows

        InboxArrivalRow {
            Layout.fillWidth: true
            live: section.live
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
