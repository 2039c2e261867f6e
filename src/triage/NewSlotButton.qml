import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The slot-shaped button after the last slot that starts a new project.
AbstractButton {
    id: button

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string title: "New project"

    implicitWidth: Math.max(112, Math.min(180, titleText.implicitWidth + 16 + 24))
    implicitHeight: column.implicitHeight + 20
    hoverEnabled: true
    scale: hovered ? 1.04 : 1
    font.pixelSize: Theme.calloutSize

    Behavior on scale {
        SpringMotion { response: 0.3; damping: 0.65 }
    }

    Accessible.name: title

    FocusRing {
        shown: button.visualFocus
        cornerRadius: 16
    }
    ToolTip.visible: hovered
    ToolTip.text: "Or drag a folder here from File Manager to make it a project"
    ToolTip.delay: 800

    background: Item {
        GlassSurface {
            anchors.fill: parent
            radius: 16
            interactive: true
            opacity: button.hovered ? 1 : 0

            Behavior on opacity {
                NumberAnimation { duration: 160 }
            }
        }
        DashedOutline {
            anchors.fill: parent
            radius: 16
            color: Theme.tertiaryText
            opacity: button.hovered ? 0 : 1
        }
    }

    contentItem: Item {
        Column {
            id: column

            x: 12
            y: 10
            spacing: 6

            KeyCap {
                label: "Ctrl+N"
                prominent: button.hovered
            }
            Row {
                spacing: 6

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "plus"
                    size: 10
                    color: button.hovered ? Theme.text : Theme.secondaryText
                }
                Text {
                    id: titleText

                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, button.width - 24 - 16)
                    elide: Text.ElideRight
                    text: button.title
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.Medium
                    color: button.hovered ? Theme.text : Theme.secondaryText
                }
            }
        }
    }
}
