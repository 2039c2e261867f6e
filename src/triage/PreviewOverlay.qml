import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The in-window preview of the current card, open while the model has a preview file. Space
// toggles it and Escape closes it through the key map; a click beside the panel closes it too.
// A card of several files pages through them. Files are shown here and never opened elsewhere.
Item {
    id: overlay

    required property TriageModel triageModel
    readonly property bool isOpen: triageModel.previewURL !== ""
    readonly property var files: triageModel.previewList.length > 0 ? triageModel.previewList : [triageModel.previewURL]
    property int page: 0
    readonly property string path: isOpen ? files[Math.min(page, files.length - 1)] : ""

    visible: opacity > 0
    opacity: isOpen ? 1 : 0

    Behavior on opacity {
        NumberAnimation { duration: 160 }
    }

    onIsOpenChanged: page = Math.max(0, files.indexOf(triageModel.previewURL))

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.45 : 0.28)

        TapHandler {
            onTapped: overlay.triageModel.previewURL = ""
        }
    }

    Rectangle {
        id: panel

        objectName: "previewPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 900)
        height: Math.min(parent.height - 60, 700)
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.separator
        scale: overlay.isOpen || Theme.reduceMotion ? 1 : 0.96

        Behavior on scale {
            SpringMotion { response: 0.3; damping: 0.8 }
        }

        // Clicks on the panel stay on it.
        TapHandler { }

        Item {
            id: top

            x: 16
            width: parent.width - 32
            height: 44

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                width: parent.width - closeButton.width - 8

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: preview.details.symbol
                    size: 16
                    color: Theme.kindTint(preview.details.kind)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - pager.width
                    text: preview.details.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Row {
                    id: pager

                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.files.length > 1
                    spacing: 4

                    ToolButton {
                        // A screen reader presses as a click does.
                        Accessible.onPressAction: if (enabled) clicked()
                        focusPolicy: Qt.TabFocus
                        enabled: overlay.page > 0
                        Accessible.name: "Previous file"
                        contentItem: SymbolImage { name: "chevron.left"; size: 14; color: Theme.text }
                        onClicked: overlay.page -= 1
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: (overlay.page + 1) + " of " + overlay.files.length
                        font.pixelSize: Theme.calloutSize
                        color: Theme.secondaryText
                    }
                    ToolButton {
                        // A screen reader presses as a click does.
                        Accessible.onPressAction: if (enabled) clicked()
                        focusPolicy: Qt.TabFocus
                        enabled: overlay.page < overlay.files.length - 1
                        Accessible.name: "Next file"
                        contentItem: SymbolImage { name: "chevron.right"; size: 14; color: Theme.text }
                        onClicked: overlay.page += 1
                    }
                }
            }
            ToolButton {
                id: closeButton

                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "closePreview"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.TabFocus
                Accessible.name: "Close preview"
                contentItem: SymbolImage { name: "xmark"; size: 14; color: Theme.text }
                onClicked: overlay.triageModel.previewURL = ""
            }
        }

        Rectangle {
            id: stage

            anchors.top: top.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            anchors.topMargin: 0
            radius: 10
            color: Theme.isDark ? Qt.rgba(0, 0, 0, 0.25) : Qt.rgba(0, 0, 0, 0.04)
            clip: true

            FilePreview {
                id: preview

                objectName: "filePreview"
                anchors.fill: parent
                anchors.margins: 12
                path: overlay.path
                visible: mode === FilePreview.Picture
            }

            BusyIndicator {
                anchors.centerIn: parent
                running: preview.mode === FilePreview.Loading
                    && Theme.canBeSeen(overlay.visible, overlay.Window.visibility)
                visible: running
            }

            ScrollView {
                anchors.fill: parent
                anchors.margins: 4
                visible: preview.mode === FilePreview.Text

                TextArea {
                    readOnly: true
                    activeFocusOnPress: false
                    text: preview.text + (preview.isTruncated ? "\n…" : "")
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Theme.text
                    background: null
                }
            }

            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                visible: preview.mode === FilePreview.Details
                spacing: 8

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: preview.details.symbol
                    size: 72
                    color: Theme.kindTint(preview.details.kind)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: preview.details.name
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    font.pixelSize: Theme.title3Size
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: preview.details.size ? preview.details.kindName + " · " + preview.details.size : preview.details.kindName
                    font.pixelSize: Theme.bodySize
                    color: Theme.secondaryText
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    visible: text !== ""
                    text: preview.details.date ? "Modified " + preview.details.date : ""
                    font.pixelSize: Theme.calloutSize
                    color: Theme.tertiaryText
                }
            }
        }
    }
}
