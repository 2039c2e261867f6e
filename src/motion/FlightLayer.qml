pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// Laid over the whole triage screen: the cards of the sorting model's flights, each on an arc from
// where it was to where it goes, each reporting its landing to the model once. The layer takes no
// pointer input. Lay it exactly over the frame store's space.
Item {
    id: flightLayer

    required property TriageModel triageModel
    required property FrameStore frames
    property bool reduceMotion: Theme.reduceMotion

    enabled: false

    Repeater {
        model: flightLayer.triageModel ? flightLayer.triageModel.flights : null

        FlyingCard {
            triageModel: flightLayer.triageModel
            frames: flightLayer.frames
            reduceMotion: flightLayer.reduceMotion
        }
    }
}
