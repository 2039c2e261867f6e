pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// A batch card's picture: its first file as one large tile on the left and up to four more as
// small tiles on the right, the last veiled with the count of the files that do not fit.
Item {
    id: sheet

    // The card as CardFaces describes it.
    property cardFace card
    property bool compact: false
    // The rounding of the sheet's outer corners.
    property real radius: 0

    readonly property contactSheetFace plan: card.sheet
    readonly property int rowCount: plan.rows.length
    readonly property real spacing: compact ? 2 : 4

    ThumbnailView {
        id: firstTile

        visible: sheet.plan.hasFirst
        width: sheet.rowCount > 0 ? (sheet.width - sheet.spacing) / 2 : sheet.width
        height: sheet.height
        url: visible ? sheet.plan.first.url : ""
        kind: visible ? sheet.plan.first.kind : "other"
        side: sheet.compact ? 160 : 320
        crops: true
        radius: sheet.radius
        // Top left and bottom left, or all four when it stands alone.
        corners: sheet.rowCount > 0 ? 5 : 15
    }

    Column {
        id: column

        x: firstTile.width + sheet.spacing
        width: Math.max(0, sheet.width - x)
        height: sheet.height
        spacing: sheet.spacing
        visible: sheet.rowCount > 0

        Repeater {
            model: sheet.plan.rows

            Row {
                id: tileRow

                required property sheetRow modelData
                required property int index

                width: column.width
                height: (column.height - sheet.spacing * (sheet.rowCount - 1)) / Math.max(1, sheet.rowCount)
                spacing: sheet.spacing

                Repeater {
                    model: tileRow.modelData.tiles

                    Item {
                        id: tile

                        required property sheetTile modelData
                        required property int index

                        readonly property bool lastInRow: index === tileRow.modelData.tiles.length - 1
                        readonly property bool veiled: sheet.plan.overflowCount > 0
                                                       && modelData.url === sheet.plan.overflowURL

                        width: (tileRow.width - sheet.spacing * (tileRow.modelData.tiles.length - 1))
                               / tileRow.modelData.tiles.length
                        height: tileRow.height

                        ThumbnailView {
                            anchors.fill: parent
                            url: tile.modelData.url
                            kind: tile.modelData.kind
                            side: sheet.compact ? 80 : 160
                            crops: true
                            radius: sheet.radius
                            corners: (tileRow.index === 0 && tile.lastInRow ? 2 : 0)
                                     | (tileRow.index === sheet.rowCount - 1 && tile.lastInRow ? 8 : 0)
                            veil: tile.veiled ? 0.8 : 0
                        }

                        Text {
                            anchors.centerIn: parent
                            visible: tile.veiled
                            text: "+" + sheet.plan.overflowCount
                            textFormat: Text.PlainText
                            color: "white"
                            font.pointSize: sheet.compact ? Theme.captionPointSize : Theme.title3PointSize * 1.1
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }
}
