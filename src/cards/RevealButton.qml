import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The small folder button on a card face that shows the card's file in the file manager. The
// shortcut in its tooltip belongs to the menus.
AbstractButton {
    id: button

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    implicitWidth: 26
    implicitHeight: 26
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    Accessible.name: "Show in File Manager"

    FocusRing {
        shown: button.visualFocus
        cornerRadius: button.width / 2
    }
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "Show in File Manager (Ctrl+Alt+R)"

    background: Rectangle {
        radius: width / 2
        color: Theme.quaternaryFill
        opacity: button.hovered ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }
    }

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: button.hovered ? "folder.fill" : "folder"
            size: 15
            color: button.hovered ? Theme.text : Theme.secondaryText
        }
    }
}
