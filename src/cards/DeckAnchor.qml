import QtQuick
import Varnholt.Core

// An invisible card-sized place that stands for the deck while no deck is shown (grid, empty and
// unavailable states), so that flights to and from the deck always have somewhere to go.
Item {
    id: anchor

    property FrameStore frames

    width: 380
    height: 460
    enabled: false

    Component.onCompleted: if (frames) frames.report("deck", anchor)
    onFramesChanged: if (frames) frames.report("deck", anchor)
}
