pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The receipt of a cleared sitting: a strip of paper with torn edges that prints its lines one by
// one, each sliding in from above. A sitting prints once: a view made for a receipt that an
// earlier view printed shows it whole, and so does one under reduced motion (after a short fade)
// or one that cannot be seen. A screen reader reads the whole receipt as one text.
Item {
    id: receiptView

    required property TriageModel triageModel
    // Read when the view is made: whether the receipt shows whole from the start.
    required property bool startsPrinted
    property bool reduceMotion: Theme.reduceMotion
    // How many lines show, from the first.
    property int printed: 0
    readonly property int lineCount: sheet.lines.length
    readonly property bool isPrinting: printer.running
    // Set when the lines start to print one by one; a transition cut short would leave a line
    // out of place, so it stays set.
    property bool slides: false
    readonly property bool canBeSeen: Theme.canBeSeen(visible, Window.visibility)
    readonly property color paperColor: Qt.rgba(0.97, 0.955, 0.925, 1)
    readonly property color ink: Qt.rgba(0.17, 0.165, 0.16, 1)

    width: 320
    height: content.height + 48

    Accessible.role: Accessible.StaticText
    Accessible.name: sheet.spokenText

    ReceiptSheet {
        id: sheet

        triageModel: receiptView.triageModel
    }

    // Comes in from the top; the strip itself is turned a little about its centre.
    Item {
        id: paper

        anchors.fill: parent
        transformOrigin: Item.Top

        Item {
            anchors.fill: parent
            rotation: -1.2

            ReceiptPaper {
                anchors.fill: parent
                anchors.margins: -shadowPadding
                color: receiptView.paperColor
            }

            Column {
                id: content

                x: 22
                y: 24
                width: parent.width - 44
                spacing: 7
                // Only lines that print slide in; a receipt shown whole just appears.
                add: receiptView.slides ? slideIn : null

                Repeater {
                    model: sheet.lines

                    ReceiptLineView {
                        required property int index
                        required property receiptLine modelData

                        width: content.width
                        line: modelData
                        ink: receiptView.ink
                        visible: index < receiptView.printed
                    }
                }
            }
        }
    }

    // A printed line drops into place from just above while it fades in.
    Transition {
        id: slideIn

        ParallelAnimation {
            PropertyAction {
                properties: "x,y"
            }
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Spring.duration(0.28, 0.85)
                easing: Spring.easing(0.28, 0.85)
            }
            NumberAnimation {
                property: "drop"
                from: 14
                to: 0
                duration: Spring.duration(0.28, 0.85)
                easing: Spring.easing(0.28, 0.85)
            }
        }
    }

    // One line every 55 ms, the first at once.
    Timer {
        id: printer

        interval: 55
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            receiptView.printed = Math.min(receiptView.printed + 1, receiptView.lineCount);
            if (receiptView.printed >= receiptView.lineCount)
                stop();
        }
    }

    // A receipt about to print comes in from a little smaller, fading in.
    ParallelAnimation {
        id: entrance

        NumberAnimation {
            target: paper
            property: "opacity"
            from: 0
            to: 1
            duration: Spring.duration(0.35, 0.8)
            easing: Spring.easing(0.35, 0.8)
        }
        NumberAnimation {
            target: paper
            property: "scale"
            from: 0.9
            to: 1
            duration: Spring.duration(0.35, 0.8)
            easing: Spring.easing(0.35, 0.8)
        }
    }

    NumberAnimation {
        id: fadeIn

        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: 300
        easing.type: Easing.OutQuad
    }

    function showWhole() {
        printer.stop();
        entrance.complete();
        printed = lineCount;
    }

    Component.onCompleted: {
        if (startsPrinted || !canBeSeen) {
            showWhole();
        } else if (reduceMotion) {
            showWhole();
            fadeIn.start();
        } else {
            slides = true;
            entrance.start();
            printer.start();
        }
        sheet.markPrinted();
    }
    // Nobody watches the printing of a hidden window: it ends there.
    onCanBeSeenChanged: {
        if (!canBeSeen && isPrinting)
            showWhole();
    }
}
