pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One subfolder of the project open in the editor: the key pressed after the project's number,
// the folder, a hint under it, the kinds it is suggested for, and a remove button. Every edit is
// handed to the editor, which owns the subfolder.
Control {
    id: row

    property string key
    property string folder
    property string hint
    property var accepts: []
    property var shownKinds: []
    property string moreKinds
    // Every kind with its name, symbol and tint, in kind order.
    property list<kindChoice> kinds
    property bool showsSeparator: false

    signal keyEdited(string text)
    signal folderEdited(string text)
    signal kindToggled(int kind)
    signal removeClicked

    onHintChanged: if (hint !== "") hintLabel.shown = hint

    topPadding: 8
    bottomPadding: 8
    leftPadding: 12
    rightPadding: 8

    background: Item {
        Rectangle {
            visible: row.showsSeparator
            x: 12
            width: parent.width - 12
            height: 1
            color: Theme.separator
        }
    }

    contentItem: RowLayout {
        spacing: 12

        TextField {
            id: keyField
            objectName: "keyField"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            padding: 0
            text: row.key
            placeholderText: "?"
            placeholderTextColor: Theme.tertiaryText
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            font.weight: Font.DemiBold
            Accessible.name: "Key"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Press this key after the project's number to file into this subfolder"
            onTextEdited: {
                row.keyEdited(text);
                // The editor keeps at most one letter; show what it kept even when its key did
                // not change.
                text = Qt.binding(() => row.key);
            }
            // The key is the last letter of the text, so a letter typed anywhere must land last
            // to replace the one already there.
            onCursorPositionChanged: if (cursorPosition !== length) cursorPosition = length
            background: Rectangle {
                radius: 7
                color: Theme.quaternaryFill
                border.width: keyField.activeFocus ? 1.5 : 0.5
                border.color: keyField.activeFocus ? row.palette.highlight : Theme.separator
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                spacing: 6

                EditorGlyph {
                    name: "folder.fill"
                    color: Theme.secondaryText
                    size: 12
                }
                TextField {
                    id: folderField
                    objectName: "folderField"
                    Layout.fillWidth: true
                    padding: 0
                    topPadding: 2
                    bottomPadding: 2
                    text: row.folder
                    placeholderText: "Folder, like Links"
                    placeholderTextColor: Theme.tertiaryText
                    font.weight: Font.Medium
                    Accessible.name: "Folder"
                    background: null
                    onTextEdited: row.folderEdited(text)
                }
            }

            Label {
                id: hintLabel
                objectName: "hint"

                // Kept while the hint fades out.
                property string shown: row.hint

                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.preferredHeight: row.hint === "" ? 0 : implicitHeight
                text: shown
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
                opacity: row.hint === "" ? 0 : 1
                visible: opacity > 0
                clip: true

                Behavior on opacity {
                    NumberAnimation {
                        duration: 180
                    }
                }
                Behavior on Layout.preferredHeight {
                    NumberAnimation {
                        duration: 180
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }

        Item {
            Layout.preferredWidth: 8
        }

        AbstractButton {
            id: pill
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "kindsPill"
            implicitHeight: 26
            leftPadding: 10
            rightPadding: 10
            // The kinds set, by name, since the pill shows them as symbols.
            Accessible.name: {
                const names = [];
                for (let index = 0; index < row.kinds.length; ++index) {
                    if (row.accepts.indexOf(row.kinds[index].kind) >= 0)
                        names.push(row.kinds[index].name);
                }
                return "File types this subfolder is suggested for: " + (names.length > 0 ? names.join(", ") : "none");
            }
            ToolTip.visible: hovered && !picker.visible
            ToolTip.delay: 600
            ToolTip.text: "File types this subfolder is suggested for"
            onClicked: picker.open()

            background: Rectangle {
                radius: height / 2
                color: Theme.quaternaryFill
                opacity: pill.down ? 1 : 0.6

                FocusRing {
                    shown: pill.visualFocus
                    cornerRadius: parent.radius
                }
            }

            contentItem: RowLayout {
                spacing: 5

                Repeater {
                    model: row.shownKinds

                    delegate: EditorGlyph {
                        required property int modelData
                        name: row.kinds[modelData].symbol
                        color: row.kinds[modelData].tint
                        size: 12
                    }
                }
                Label {
                    visible: row.moreKinds !== ""
                    text: row.moreKinds
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
                Label {
                    visible: row.accepts.length === 0
                    text: "Suggest for…"
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
                EditorGlyph {
                    name: "chevron.down"
                    color: Theme.tertiaryText
                    size: 10
                    weight: Font.DemiBold
                }
            }

            // A dialog named by the picker's heading, as a screen reader hears it; the heading is
            // drawn inside.
            Dialog {
                id: picker

                title: "Suggest this subfolder for"
                header: null
                footer: null

                readonly property real arrowSize: 7
                // Above the pill, its arrow pointing down at it; below when there is no room above.
                property bool below: false
                // Where the pill's centre is, across the popover (which the window may have pushed
                // aside).
                property real arrowX: width / 2

                function placeArrow() {
                    arrowX = pill.mapToItem(background, pill.width / 2, 0).x;
                }

                x: (pill.width - width) / 2
                y: below ? pill.height + arrowSize : -height - arrowSize
                margins: 8
                padding: 0
                // The picker takes the keyboard while it is open; Escape closes it alone, before the
                // editor's own Escape sees the key, and the keyboard goes back to the pill.
                focus: true
                onAboutToShow: below = pill.mapToItem(null, 0, 0).y < implicitHeight + arrowSize + 8
                onOpened: {
                    placeArrow();
                    kindPicker.takeFocus();
                }
                onClosed: pill.forceActiveFocus()
                onWidthChanged: if (opened) placeArrow()

                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: Theme.cardFill
                        border.width: 1
                        border.color: Theme.separator
                    }
                    Rectangle {
                        width: picker.arrowSize * 2
                        height: width
                        rotation: 45
                        x: Math.max(12, Math.min(parent.width - width - 12, picker.arrowX - width / 2))
                        y: picker.below ? -height / 2 : parent.height - height / 2
                        color: Theme.cardFill
                        border.width: 1
                        border.color: Theme.separator
                        z: -1
                    }
                    // Covers the arrow's inner edges so it joins the bubble.
                    Rectangle {
                        width: picker.arrowSize * 3
                        height: picker.arrowSize
                        x: Math.max(8, Math.min(parent.width - width - 8, picker.arrowX - width / 2))
                        y: picker.below ? 1 : parent.height - height - 1
                        color: Theme.cardFill
                    }
                }

                contentItem: KindPicker {
                    id: kindPicker

                    objectName: "kindPicker"
                    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                    Keys.onEscapePressed: picker.close()
                    accepts: row.accepts
                    kinds: row.kinds
                    onToggled: kind => row.kindToggled(kind)
                }
            }
        }

        ToolButton {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "removeSubfolder"
            flat: true
            padding: 2
            implicitWidth: 24
            implicitHeight: 24
            Accessible.name: "Remove subfolder"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Remove subfolder"
            onClicked: row.removeClicked()
            contentItem: EditorGlyph {
                name: "minus.circle"
                color: Theme.secondaryText
                size: 15
            }
        }
    }
}
