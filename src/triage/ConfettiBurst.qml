pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// A burst of paper confetti from `origin`, fired by every change of `trigger` (not by its first
// value): 44 particles fan out upwards, fall and fade within 1.4 seconds. It never takes a click
// and draws nothing while motion is reduced.
Item {
    id: burst

    property int trigger: 0
    property point origin: Qt.point(0, 0)
    property list<color> colors
    property var particles: []
    property real progress: 0
    // The trigger's value when the burst was made (a source cleared earlier shows its count): only
    // a change after it fires.
    property bool armed: false

    function fire() {
        if (Theme.reduceMotion)
            return;
        const palette = colors.length > 0 ? colors : [Theme.accent];
        const draw = (low, high) => low + Math.random() * (high - low);
        const made = [];
        for (let i = 0; i < 44; ++i) {
            const direction = draw(-Math.PI, 0) + draw(-0.4, 0.4);
            const speed = draw(220, 460);
            made.push({
                "color": palette[i % palette.length],
                "size": draw(6, 10),
                "isRound": i % 3 === 0,
                "vx": Math.cos(direction) * speed,
                "vy": Math.sin(direction) * speed,
                "spin": draw(-540, 540)
            });
        }
        flight.stop();
        progress = 0;
        particles = made;
        flight.start();
    }

    onTriggerChanged: {
        if (armed)
            fire();
    }
    Component.onCompleted: armed = true

    NumberAnimation {
        id: flight

        target: burst
        property: "progress"
        from: 0
        to: 1
        duration: 1400
        onFinished: burst.particles = []
    }

    Repeater {
        model: burst.particles

        Rectangle {
            required property var modelData
            readonly property real t: 1.4 * burst.progress
            readonly property real drag: 1 - 0.35 * burst.progress

            width: modelData.size
            height: modelData.isRound ? modelData.size : 1.8 * modelData.size
            radius: modelData.isRound ? 4 : 1.5
            color: modelData.color
            x: burst.origin.x - width / 2 + modelData.vx * t * drag
            y: burst.origin.y - height / 2 + modelData.vy * t * drag + 310 * t * t
            rotation: modelData.spin * burst.progress
            opacity: burst.progress < 0.7 ? 1 : (1 - burst.progress) / 0.3
        }
    }
}
