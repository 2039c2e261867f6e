import QtQuick
import Varnholt.Core

// A slim capsule that fills from the left; any progress at all shows at least a round dot.
Item {
    id: track

    property real value: 0

    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(value * 100) + "%"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.quaternaryFill
    }
    // A faint glow under the fill.
    Rectangle {
        x: -2
        y: -2
        width: fill.width > 0 ? fill.width + 4 : 0
        height: parent.height + 4
        radius: height / 2
        color: Theme.withAlpha(Theme.accent, 0.18)
    }
    Rectangle {
        id: fill

        height: parent.height
        width: track.value > 0 ? Math.max(track.height, track.width * Math.min(1, track.value)) : 0
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.withAlpha(Theme.accent, 0.65) }
            GradientStop { position: 1; color: Theme.accent }
        }
    }
}
