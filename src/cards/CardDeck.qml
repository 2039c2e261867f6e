pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The deck of one source: the front card to work on, the next two behind it, slightly tilted, and
// below them the edges of the cards still waiting. The front card leans towards the slot of a
// pending project, opens when it carries more files, and can be dragged onto a slot or the Trash.
// Its own state: the open card (`expandedID`) and the drag (`cardDrag`, whose `hovered` target the
// slot bar and the bottom bar highlight).
Item {
    id: cardDeck

    required property TriageModel triageModel
    required property FrameStore frames
    property bool reduceMotion: Theme.reduceMotion
    // The URL of the card whose files are open; empty when none is.
    property string expandedID: ""

    readonly property CardDrag cardDrag: drag
    readonly property string dragHovered: drag.hovered
    readonly property int waiting: Math.max(front.sourceCount - front.limit, 0)
    // Set once the first cards are laid out: later arrivals slide in.
    property bool populated: false

    implicitWidth: 380
    implicitHeight: 460

    readonly property DeckCards frontCards: DeckCards {
        id: front

        source: cardDeck.triageModel ? cardDeck.triageModel.queue : null
        limit: 3
    }

    CardDrag {
        id: drag

        triageModel: cardDeck.triageModel
        frames: cardDeck.frames
    }

    DeckEdges {
        width: 380
        height: 460 + 140
        x: placeholder.x
        y: placeholder.y
        cardSize: Qt.size(380, 460)
        depth: CardFaces.deckDepth(cardDeck.waiting)
        fillColor: Theme.cardFill
        strokeColor: Theme.separator
        enabled: false

        Behavior on depth {
            enabled: !cardDeck.reduceMotion
            SpringMotion { response: 0.45; damping: 0.8 }
        }
    }

    // Where the front card stands: flights start here and dropped cards are measured from it.
    Item {
        id: placeholder

        width: 380
        height: 460
        anchors.centerIn: parent
        enabled: false

        Component.onCompleted: cardDeck.frames.report("deck", placeholder)
    }

    Repeater {
        model: front

        DeckCard {
            triageModel: cardDeck.triageModel
            cardDrag: drag
            frames: cardDeck.frames
            reduceMotion: cardDeck.reduceMotion
            populated: cardDeck.populated
            expandedID: cardDeck.expandedID
            onExpand: url => cardDeck.expandedID = url
            x: placeholder.x
            y: placeholder.y
        }
    }

    Component.onCompleted: Qt.callLater(() => { cardDeck.populated = true }) // qmllint disable type
}
