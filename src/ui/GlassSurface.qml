pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The floating surface behind slots, toasts and tiles. This desktop has no glass material, so it
// is always the bordered look: the material, an optional tint over it, and a hairline outline.
// `radius` gives the shape: half the height for a capsule. The tint is mixed into one opaque fill
// (translucent rounded layers show seams when scaled).
Rectangle {
    id: surface

    property color tint: "transparent"
    // Glass reacts to the pointer; the bordered look does not, so this is kept only for callers.
    property bool interactive: false
    // A soft shadow for surfaces that float over the others.
    property bool elevated: false

    radius: 16
    color: Theme.blend(Qt.rgba(Theme.material.r, Theme.material.g, Theme.material.b, 1), Qt.rgba(tint.r, tint.g, tint.b, 1), tint.a)
    border.width: 1
    border.color: Theme.hairline

    Repeater {
        model: surface.elevated ? 3 : 0

        Rectangle {
            required property int index

            z: -1
            x: -index
            y: 1 + index
            width: surface.width + 2 * index
            height: surface.height + index
            radius: surface.radius + index
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.2 : 0.06 - index * 0.015)
        }
    }
}
