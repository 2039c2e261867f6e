import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The sheet over the screen when a different file of the same name is already where a file was
// going: both files side by side and three answers. Escape skips, Return replaces; the screen
// decides whether a key counts, so its key presses go out through `keyPressed`. Tab goes round
// the three buttons, and Space presses the one that has the keyboard.
Dialog {
    id: sheet

    // {id, title, incoming: {path, kind, size, date}, existing: {…}}
    property var details: ({})

    signal chosen(string choice)
    // The handler sets `event.accepted` when the key was the sheet's.
    signal keyPressed(var event)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    readonly property string explanation: "The two files are different. Varnholt never renames files, so choose what happens."

    // A screen reader hears the sheet as a dialog named by its title; the sheet draws the title
    // itself.
    title: details.title ?? ""
    header: null
    footer: null

    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.separator
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true

        Keys.onPressed: event => sheet.keyPressed(event)

        Column {
            id: column

            width: parent.width
            spacing: 18

            Column {
                width: parent.width
                spacing: 6

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: sheet.details.title ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.title3Size
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: sheet.explanation
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                    color: Theme.secondaryText
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                Tile {
                    title: "Incoming"
                    file: sheet.details.incoming ?? ({})
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.left.arrow.right"
                    size: 18
                    color: Theme.tertiaryText
                }
                Tile {
                    title: "Already there"
                    file: sheet.details.existing ?? ({})
                }
            }

            Item {
                width: parent.width
                height: skip.implicitHeight

                AdaptiveButton {
                    id: skip

                    objectName: "skipForNow"
                    text: "Skip for now"
                    onClicked: sheet.chosen("skip")
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8

                    AdaptiveButton {
                        objectName: "intoConflicts"
                        text: "Put in _conflicts"
                        onClicked: sheet.chosen("conflictsFolder")
                    }
                    AdaptiveButton {
                        objectName: "replaceExisting"
                        prominent: true
                        tint: Theme.destructive
                        text: "Replace existing"
                        onClicked: sheet.chosen("replace")
                    }
                }
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Replace sends the existing file to the Trash. Undo brings it back."
                wrapMode: Text.Wrap
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
            }
        }
    }

    component Tile: Column {
        id: tile

        property string title
        property var file

        spacing: 8

        // The file as the card shows it, taken as the incoming file's kind.
        ThumbnailView {
            objectName: "clashPicture"
            width: 220
            height: 150
            radius: 12
            url: tile.file.path ?? ""
            kind: tile.file.kind ?? "other"
            side: 240
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.title
            font.pixelSize: Theme.calloutSize
            font.weight: Font.Medium
            color: Theme.text
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            Text {
                visible: text !== ""
                text: tile.file.size ?? ""
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
            }
            Text {
                visible: text !== ""
                text: tile.file.date ?? ""
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
            }
        }
    }
}
