import QtQuick
import Varnholt.Core

// The key hints under the deck: the slot keys, the next useful key, and dragging.
Row {
    id: hints

    property string nextKey: "S"
    property string nextText: "skip"

    spacing: 6

    component Hint: Text {
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: Theme.calloutSize
        color: Theme.secondaryText
    }
    component Dot: Hint {
        text: "·"
        color: Theme.tertiaryText
    }

    KeyCap { anchors.verticalCenter: parent.verticalCenter; label: "1" }
    Hint { text: "–" }
    KeyCap { anchors.verticalCenter: parent.verticalCenter; label: "9" }
    Hint { text: "project" }
    Dot { }
    KeyCap { anchors.verticalCenter: parent.verticalCenter; label: hints.nextKey }
    Hint { text: hints.nextText }
    Dot { }
    Hint { text: "or drag cards onto a slot" }
}
