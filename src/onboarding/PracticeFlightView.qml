import QtQuick
import Varnholt.Core

// The one practice card in the air: it rises in an arc from the deck to the slot or the Trash,
// shrinking, turning and fading near the end, then reports its landing once. Under reduced
// motion it only fades where it is. A flight without a place to go lands at once, so the deck
// never waits for it. The view goes only with its page, and the page's deck with it: a flight
// cut short then lands nowhere, so that nothing on a page being taken apart changes or moves.
Item {
    id: flight

    required property PracticeDeck deck
    // Where the deck, the slot and the Trash are, in this item's coordinates.
    required property FrameStore frames
    property real cardWidth: 250
    property real cardHeight: 300

    // The flight being shown, and where it goes from and to.
    property string flying
    property rect start
    property rect end
    property real progress: 0

    readonly property real deltaX: Theme.reduceMotion ? 0 : end.x + end.width / 2 - (start.x + start.width / 2)
    readonly property real deltaY: Theme.reduceMotion ? 0 : end.y + end.height / 2 - (start.y + start.height / 2)
    readonly property real endScale: Theme.reduceMotion
        ? 1 : Math.max(Math.min(end.width, end.height) / Math.max(cardWidth, cardHeight) * 0.7, 0.1)
    readonly property real spin: Theme.reduceMotion ? 0 : deck && deck.flightToTrash ? 200 : deltaX >= 0 ? 10 : -10
    readonly property real eased: (3 - 2 * progress) * progress * progress

    function land() {
        const arrived = flying;
        flying = "";
        travel.stop();
        if (arrived !== "" && deck)
            deck.land(arrived);
    }

    function begin() {
        if (!deck || deck.flightID === flying)
            return;
        land();
        if (deck.flightID === "")
            return;
        const from = frames.frameOf("deck");
        const to = frames.frameOf(deck.flightToTrash ? "trash" : "slot");
        flying = deck.flightID;
        if (from === undefined || to === undefined) {
            land();
            return;
        }
        start = from;
        end = to;
        progress = 0;
        travel.restart();
    }

    Connections {
        target: flight.deck

        function onChanged() {
            flight.begin();
        }
    }

    PracticeCardFace {
        visible: flight.flying !== ""
        width: flight.cardWidth
        height: flight.cardHeight
        x: flight.start.x + flight.start.width / 2 - width / 2
            + flight.progress * flight.progress * flight.deltaX
            + 2 * flight.progress * (1 - flight.progress) * 0.3 * flight.deltaX
        y: flight.start.y + flight.start.height / 2 - height / 2
            + flight.progress * flight.progress * flight.deltaY
            + 2 * flight.progress * (1 - flight.progress) * (Math.min(flight.deltaY, 0) * 0.85 - (Theme.reduceMotion ? 0 : 70))
        scale: 1 + (flight.endScale - 1) * flight.eased
        rotation: flight.spin * flight.eased
        opacity: flight.progress < 0.78 ? 1 : Math.max(1 - (flight.progress - 0.78) / 0.22 * 0.85, 0)
        name: flight.deck ? flight.deck.flightName : ""
        kind: flight.deck ? flight.deck.flightKind : ""
        origin: flight.deck ? flight.deck.flightOrigin : ""
        size: flight.deck ? flight.deck.flightSize : ""
        isDuplicate: flight.deck !== null && flight.deck.flightIsDuplicate
        projectName: flight.deck ? flight.deck.projectName : ""
        colorIndex: flight.deck ? flight.deck.colorIndex : 0
    }

    NumberAnimation {
        id: travel

        target: flight
        property: "progress"
        from: 0
        to: 1
        duration: Theme.reduceMotion ? 250 : 550
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.35, 0, 0.25, 1, 1, 1]
        onFinished: flight.land()
    }
}
