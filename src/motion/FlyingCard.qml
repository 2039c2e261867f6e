import QtQuick
import Varnholt.Core

// One card in flight: the card's face on an arc, shrinking and turning towards where it lands. A
// forward flight eases along a curve; a card brought back springs home.
FlightTrack {
    id: track

    // A flight that lands at once draws nothing. The face is drawn once into a layer and only
    // moved, turned and faded on the way, so many cards can fly at once.
    Loader {
        anchors.fill: parent
        active: track.flies
        layer.enabled: true
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads
        // reads the file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: FileCardFace {
            card: track.card
            compact: track.compact
            showsDetails: false
            showsName: true
            decorated: true
        }
        // qmllint enable unqualified
    }

    SequentialAnimation {
        running: track.flies && track.drawn
        PauseAnimation {
            duration: Math.round(track.delay * 1000)
        }
        NumberAnimation {
            target: track
            property: "progress"
            to: track.isReturn ? 0 : 1
            duration: track.duration
            easing: track.easing
        }
        ScriptAction {
            script: track.land()
        }
    }
}
