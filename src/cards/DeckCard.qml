import QtQuick
import Varnholt.Core

// One card of the deck, index 0 being the front card. Everything it shows is worked out from the
// model, the drag and the frames; every change of place, tilt, lean or drag target springs.
Item {
    id: deckCard

    // What the card needs of its deck, which owns the open card.
    required property TriageModel triageModel
    required property CardDrag cardDrag
    required property FrameStore frames
    required property bool reduceMotion
    required property bool populated
    required property string expandedID
    required property int index
    required property string url
    required property string title
    required property int fileCount
    required property bool isBatch
    required property bool isDuplicate
    required property bool isReturning
    required property bool isChecking
    required property int companionCount
    required property var suggestion

    // Asks the deck to open this card's files, or with "" to close them.
    signal expand(string url)

    readonly property bool isFront: index === 0
    readonly property bool isExpanded: isFront && expandedID === url
    readonly property bool hasCompanions: companionCount > 0
    readonly property bool isDragged: cardDrag.active && cardDrag.cardURL === url
    readonly property cardFace info: {
        title;
        fileCount;
        isDuplicate;
        return CardFaces.card(triageModel, url);
    }

    // The card's place in the deck and its tilt, springing as cards move up.
    property real place: index
    property real tilt: isFront ? 0 : CardFaces.deckTilt(url)
    // 1 while a new card slides in from below.
    property real entry: 0
    // The bump when the deck's cards fan out and settle (a split, for instance).
    property real bump: 0
    property int bumpCount: 0
    // The drag's movement, springing back when the card is let go over nothing.
    property real dragX: 0
    property real dragY: 0
    property real dragScale: isDragged ? (cardDrag.hovered !== "" ? 0.82 : 1.03) : 1
    readonly property deckLean lean: {
        triageModel.pendingProjectID;
        triageModel.isGrid;
        return CardFaces.pendingLean(frames, triageModel, reduceMotion || !isFront || isDragged);
    }
    property real leanX: lean.x
    property real leanY: lean.y
    property real leanAngle: lean.angle

    width: 380
    height: 460
    z: 3 - index
    opacity: isReturning ? 0 : 1 - entry

    Behavior on place {
        SpringMotion { response: 0.38; damping: 0.76 }
    }
    Behavior on tilt {
        SpringMotion { response: 0.38; damping: 0.76 }
    }
    Behavior on dragScale {
        SpringMotion { response: 0.25; damping: 0.7 }
    }
    Behavior on leanX {
        SpringMotion { response: 0.3; damping: 0.7 }
    }
    Behavior on leanY {
        SpringMotion { response: 0.3; damping: 0.7 }
    }
    Behavior on leanAngle {
        SpringMotion { response: 0.3; damping: 0.7 }
    }

    transform: [
        Scale {
            origin.x: 190
            origin.y: 230
            xScale: 1 - 0.04 * deckCard.place
            yScale: 1 - 0.04 * deckCard.place
        },
        Rotation {
            origin.x: 190
            origin.y: 230
            angle: deckCard.tilt
        },
        Translate {
            x: 2 * deckCard.tilt
            y: 22 * deckCard.place + 30 * deckCard.entry
        },
        Scale {
            origin.x: 190
            origin.y: 230
            xScale: deckCard.dragScale
            yScale: deckCard.dragScale
        },
        Rotation {
            origin.x: 190
            origin.y: 230
            angle: deckCard.dragX / 28
        },
        Rotation {
            origin.x: 190
            origin.y: 460
            angle: deckCard.place * deckCard.bump * 5
        },
        Translate {
            x: deckCard.place * deckCard.bump * 26
            y: -deckCard.place * deckCard.bump * 10
        },
        Rotation {
            origin.x: 190
            origin.y: 230
            angle: deckCard.leanAngle
        },
        Translate {
            x: deckCard.leanX + deckCard.dragX
            y: deckCard.leanY + deckCard.dragY
        }
    ]

    FileCardFace {
        anchors.fill: parent
        visible: !deckCard.isExpanded
        card: deckCard.info
        suggestion: deckCard.isFront ? deckCard.suggestion : undefined
        roleNames: {
            deckCard.suggestion;
            return deckCard.isFront && deckCard.suggestion ? CardFaces.suggestedRoleNames(deckCard.triageModel, deckCard.url)
                                                   : undefined;
        }
        showsDetails: deckCard.isFront
        showsName: deckCard.isFront
        decorated: true
        isHeld: deckCard.isDragged
        teachesSplit: {
            deckCard.fileCount;
            return CardFaces.teachesSplit(deckCard.triageModel);
        }
        canExpand: deckCard.isFront && deckCard.hasCompanions
        canReveal: deckCard.isFront
        onExpandRequested: deckCard.expand(deckCard.url)
        onRevealRequested: deckCard.triageModel.revealCard(deckCard.url)
    }

    Loader {
        anchors.fill: parent
        active: deckCard.isExpanded
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads
        // reads the file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: ClusterContentsView {
            card: deckCard.info
            // Listed again whenever the card changes.
            members: deckCard.info.isValid ? CardFaces.members(deckCard.triageModel, deckCard.url) : null
            onCollapseRequested: deckCard.expand("")
            onPreviewRequested: url => CardFaces.previewFile(deckCard.triageModel, deckCard.url, url)
            onRevealRequested: url => CardFaces.revealFile(deckCard.triageModel, deckCard.url, url)
            onSplitRequested: {
                deckCard.triageModel.splitCard(deckCard.url);
                deckCard.expand("");
            }
        }
        // qmllint enable unqualified
    }

    Loader {
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        active: deckCard.isChecking && deckCard.isFront
        sourceComponent: CheckingBadge {}
    }

    // Each place behind the front card is a little darker.
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "black"
        opacity: 0.02 * deckCard.place
        visible: deckCard.place > 0.01
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: {
            // Cards behind the front one ignore clicks; an open card stays open.
            if (!deckCard.isFront || deckCard.isExpanded)
                return;
            if (deckCard.hasCompanions)
                deckCard.expand(deckCard.url);
            else if (tapCount >= 2)
                deckCard.triageModel.openPreview(deckCard.url);
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: deckCard.isFront
        onTapped: {
            menu.active = true;
            (menu.item as CardMenu).popup();
        }
    }

    // Made when first asked for: every filing brings a new card into the deck, and a menu made
    // with each would cost every key press.
    Loader {
        id: menu

        active: false
        sourceComponent: CardMenu {
            entries: ["reveal", "preview"]
            onChosen: entry => {
                if (entry === "reveal")
                    deckCard.triageModel.revealCard(deckCard.url);
                else
                    deckCard.triageModel.openPreview(deckCard.url);
            }
        }
    }

    DragHandler {
        id: dragger

        property point lastLocation
        property point lastTranslation

        target: null
        enabled: deckCard.isFront && !deckCard.isExpanded
        dragThreshold: 6

        function follow() {
            const space = deckCard.frames.space;
            const scene = centroid.scenePosition;
            lastLocation = space ? space.mapFromItem(null, scene.x, scene.y) : scene;
            lastTranslation = Qt.point(scene.x - centroid.scenePressPosition.x,
                                       scene.y - centroid.scenePressPosition.y);
            deckCard.cardDrag.change(deckCard.url, lastLocation, lastTranslation);
            springBack.stop();
            deckCard.dragX = lastTranslation.x;
            deckCard.dragY = lastTranslation.y;
        }

        onCentroidChanged: if (active) follow()
        onActiveChanged: {
            if (active) {
                follow();
                return;
            }
            if (deckCard.cardDrag.cardURL !== deckCard.url)
                return;
            const result = deckCard.cardDrag.end(lastLocation, lastTranslation);
            if (result === "back") {
                springBack.start();
            } else {
                deckCard.dragX = 0;
                deckCard.dragY = 0;
            }
        }
    }

    ParallelAnimation {
        id: springBack

        SpringMotion {
            target: deckCard
            property: "dragX"
            to: 0
            response: 0.42
            damping: 0.62
        }
        SpringMotion {
            target: deckCard
            property: "dragY"
            to: 0
            response: 0.42
            damping: 0.62
        }
    }

    SequentialAnimation {
        id: bumping

        NumberAnimation {
            target: deckCard
            property: "bump"
            to: 1
            duration: 160
            easing.type: Easing.OutQuad
        }
        NumberAnimation {
            target: deckCard
            property: "bump"
            to: 0
            duration: 400
            easing: Spring.easing(0.5, 0.7)
        }
    }

    SpringMotion {
        id: entering

        target: deckCard
        property: "entry"
        from: 1
        to: 0
        response: 0.38
        damping: 0.76
    }

    Connections {
        target: deckCard.triageModel

        function onBumpsChanged() {
            const count = deckCard.triageModel.deckBumps;
            if (count !== deckCard.bumpCount) {
                deckCard.bumpCount = count;
                bumping.restart();
            }
        }
    }

    onIsFrontChanged: if (!isFront && expandedID === url) expand("")
    onHasCompanionsChanged: if (!hasCompanions && expandedID === url) expand("")

    Component.onCompleted: {
        bumpCount = triageModel.deckBumps;
        if (populated)
            entering.start();
    }
    Component.onDestruction: {
        // The card left while it was held or open.
        if (cardDrag.cardURL === url)
            cardDrag.cancel();
        if (expandedID === url)
            expand("");
    }
}
