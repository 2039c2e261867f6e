import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// One mounted drive: its name, how full it is with what the selection would add, and its free space.
// A click chooses it. A radio delegate, so that screen readers hear which drive is chosen.
RadioDelegate {
    id: card

    required property string volumeID
    required property string name
    required property bool isRemovable
    required property bool isSelected
    required property bool isBusy
    required property real usedFraction
    required property real incomingFraction
    required property string freeText

    width: 220
    padding: 14
    focusPolicy: Qt.StrongFocus
    scale: isSelected ? 1 : 0.97
    text: name
    checked: isSelected
    indicator: null
    Accessible.name: name + ", " + freeText
    // A screen reader presses and toggles as a click does.
    Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
    Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }

    Behavior on scale {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: 250; easing.type: Easing.OutBack; easing.overshoot: 0.8 }
    }

    background: GlassSurface {
        radius: 18
        tint: card.isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25) : "transparent"
        border.color: card.visualFocus ? Theme.accent : Theme.hairline
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            SymbolImage {
                id: driveSymbol

                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: card.isRemovable ? "externaldrive.fill" : "externaldrive.connected.to.line.below.fill"
                size: 22
                color: Theme.text
                Accessible.ignored: true

                // Breathes while a run writes to the drive, and only then.
                SequentialAnimation on opacity {
                    running: card.isBusy && !Theme.reduceMotion
                    loops: Animation.Infinite
                    alwaysRunToEnd: true
                    NumberAnimation { to: 0.35; duration: 600 }
                    NumberAnimation { to: 1; duration: 600 }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            SymbolImage {
                visible: card.isSelected
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "checkmark.circle.fill"
                size: 16
                color: Theme.accent
                Accessible.ignored: true
            }
        }
        Label {
            Layout.fillWidth: true
            text: card.name
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            id: bar

            Layout.fillWidth: true
            Layout.preferredHeight: 6
            Accessible.ignored: true

            Rectangle {
                width: bar.width
                height: bar.height
                radius: 3
                color: Theme.quaternaryFill
            }
            Rectangle {
                width: bar.width * card.usedFraction
                height: bar.height
                radius: 3
                color: Theme.secondaryText

                Behavior on width {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                x: bar.width * card.usedFraction
                width: bar.width * card.incomingFraction
                height: bar.height
                radius: 3
                color: Theme.accent

                Behavior on width {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: card.freeText
            textFormat: Text.PlainText
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
    }
}
