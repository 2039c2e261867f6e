import QtQuick
import Varnholt.Core

// One card in flight: the card's face on an arc, shrinking and turning towards where it lands. A
// forward flight eases along a curve; a card brought back springs home. A duplicate's card merges
// in place into the copy that stays, at an even pace.
FlightTrack {
    id: track

    // A flight that lands at once draws nothing. The face is drawn once into a layer and only
    // moved, turned and faded on the way, so many cards can fly at once. A card that crumples into
    // paper shows its face where it was until the paper on the stage takes its place; a paper
    // coming back out of the Trash has no face here.
    Loader {
        anchors.fill: parent
        active: track.flies && !track.isMerge && !(track.isPaper && (track.isReturn || track.underway))
        layer.enabled: true
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads
        // reads the file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: FileCardFace {
            card: track.card
            compact: track.compact
            showsDetails: track.isPaper && !track.compact
            live: false
            showsName: true
            decorated: true
        }
        // qmllint enable unqualified
    }

    // A duplicate merges in place instead.
    Loader {
        anchors.fill: parent
        active: track.flies && track.isMerge
        // qmllint disable unqualified
        sourceComponent: MergeScene {
            flightTrack: track
        }
        // qmllint enable unqualified
    }

    SequentialAnimation {
        running: track.flies && track.drawn && !track.landed
        PauseAnimation {
            duration: Math.round(track.delay * 1000)
        }
        ScriptAction {
            script: track.takeOff()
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
