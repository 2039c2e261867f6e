import QtQuick
import QtQuick.Controls
import Varnholt.Core

// A button in the bordered style, or the bordered prominent style filled with `tint`. (Where a
// glass material exists these would be glass buttons; this desktop has none.) Its content is
// whatever the caller puts in `contentItem`, usually a row of a symbol, a text and a key cap.
Button {
    id: button

    property bool prominent: false
    property color tint: Theme.accent

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Theme.calloutSize
    palette.buttonText: prominent ? "white" : Theme.text
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    // A screen reader's Press action clicks, as it does not on its own here.
    Accessible.onPressAction: {
        if (enabled)
            clicked();
    }

    background: ButtonFace {
        button: button
        prominent: button.prominent
        tint: button.tint
    }
}
