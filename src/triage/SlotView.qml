import QtQuick
import QtQuick.Controls
import Varnholt.Core

// One numbered project slot: its key cap, the landings of the sitting, the project's colour and
// name. It grows and tints while pending or targeted, breathes while it is the front card's
// suggestion, dims with a drive badge while its drive is away, and bumps when something lands.
// The fan of recent landings peeks out behind its upper right part.
Item {
    id: slot

    property int number: 1
    property string projectID
    property string name
    property int colorIndex: 0
    property string missingDrive
    // Its files are being moved to a drive: it takes nothing until that is done.
    property bool isOffloading: false
    property int count: 0
    property list<string> recentKinds
    // Where those cards' files are now, in the same order.
    property list<string> recentPictures
    property bool isPending: false
    property bool isTargeted: false
    property bool breathes: false
    property int bump: 0
    property FrameStore frames

    readonly property bool highlighted: isPending || isTargeted
    // Without its drive the slot loses its colour.
    readonly property color color: {
        const c = Theme.projectColor(colorIndex);
        if (missingDrive === "")
            return c;
        const grey = c.r * 0.3 + c.g * 0.59 + c.b * 0.11;
        return Qt.rgba(grey, grey, grey, 1);
    }

    // As wide as its name asks, from 112 to 180 points; the bar may give it less room, down to 112.
    implicitWidth: Math.max(112, Math.min(180, nameText.implicitWidth + 15 + 24))
    implicitHeight: content.implicitHeight + 20
    opacity: missingDrive !== "" || isOffloading ? 0.5 : 1

    Behavior on opacity {
        SpringMotion { response: 0.4; damping: 0.75 }
    }

    ToolTip.visible: (missingDrive !== "" || isOffloading) && hover.hovered
    ToolTip.text: isOffloading ? name + " is being offloaded" : missingDrive + " isn't connected"
    ToolTip.delay: 600

    HoverHandler {
        id: hover
    }

    Item {
        id: body

        anchors.fill: parent
        scale: slot.isTargeted ? 1.1 : slot.isPending ? 1.04 : 1

        Behavior on scale {
            SpringMotion { response: 0.3; damping: 0.65 }
        }

        Item {
            id: bumped

            anchors.fill: parent

            Item {
                anchors.fill: parent
                opacity: slot.breathes ? 1 : 0
                visible: opacity > 0

                Behavior on opacity {
                    NumberAnimation { duration: 250 }
                }

                BreathingGlow {
                    anchors.fill: parent
                    color: slot.color
                    corner: 16
                }
            }

            SlotFan {
                anchors.right: parent.right
                anchors.rightMargin: 36
                y: -11
                projectID: slot.projectID
                kinds: slot.recentKinds
                pictures: slot.recentPictures
                isOpen: slot.highlighted
                frames: slot.frames
            }

            GlassSurface {
                anchors.fill: parent
                radius: 16
                interactive: true
                tint: Theme.withAlpha(slot.color, slot.highlighted ? 0.45 : 0.1)

                Behavior on tint {
                    ColorAnimation { duration: Spring.duration(0.3, 0.65) }
                }
            }

            Column {
                id: content

                x: 12
                y: 10
                width: slot.width - 24
                spacing: 6

                Item {
                    width: parent.width
                    height: 18

                    KeyCap {
                        label: String(slot.number)
                        prominent: slot.highlighted
                    }
                    SymbolImage {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: slot.missingDrive !== ""
                        name: "externaldrive.badge.exclamationmark"
                        size: 14
                        color: Theme.secondaryText
                    }
                    RollingCount {
                        id: countText

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: slot.missingDrive === ""
                        value: slot.count
                        font.pixelSize: Theme.calloutSize
                        font.weight: Font.DemiBold
                        color: slot.count < 1 ? Theme.tertiaryText : Theme.text
                    }
                }

                Row {
                    spacing: 6

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9

                        // The dot's glow, stronger while the slot is highlighted.
                        Rectangle {
                            anchors.centerIn: parent
                            width: slot.highlighted ? 19 : 15
                            height: width
                            radius: width / 2
                            color: slot.color
                            opacity: slot.highlighted ? 0.35 : 0.18
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 4.5
                            color: slot.color
                        }
                    }
                    Text {
                        id: nameText

                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, content.width - 15)
                        text: slot.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.calloutSize
                        font.weight: Font.Medium
                        color: Theme.text
                    }
                }
            }

            SequentialAnimation {
                id: bumpAnimation

                NumberAnimation { target: bumped; property: "scale"; to: 1.14; duration: 110; easing.type: Easing.OutQuad }
                NumberAnimation { target: bumped; property: "scale"; to: 0.97; duration: 140; easing.type: Easing.InOutQuad }
                NumberAnimation {
                    target: bumped
                    property: "scale"
                    to: 1
                    duration: Math.max(300, Spring.duration(0.5, 0.7))
                    easing: Spring.easing(0.5, 0.7)
                }
            }
        }
    }

    onBumpChanged: bumpAnimation.restart()
}
