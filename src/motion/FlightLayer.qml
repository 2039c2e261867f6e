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

    // Cards thrown to the Trash crumple into paper on a 3D stage beneath the other flights. The
    // stage exists only while a paper is in flight; its file is loaded by name so that a desktop
    // without the 3D module still shows the rest of the layer (papers then take the plain arc).
    PaperList {
        id: paperList
    }

    Loader {
        id: stage
        anchors.fill: parent
        // Made with the first paper and kept, hidden, so that the next one does not set up a 3D
        // scene again; hidden, it draws nothing.
        active: paperList.count > 0 || status === Loader.Ready
        visible: paperList.count > 0
        source: "PaperStage.qml"
    }

    Binding {
        target: stage.item
        when: stage.item !== null
        property: "papers"
        value: paperList
    }

    Repeater {
        model: flightLayer.triageModel ? flightLayer.triageModel.flights : null

        FlyingCard {
            triageModel: flightLayer.triageModel
            frames: flightLayer.frames
            reduceMotion: flightLayer.reduceMotion
            papers: paperList
        }
    }
}
