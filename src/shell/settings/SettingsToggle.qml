import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings row with a switch at its trailing edge, its label and an optional caption under the
// label. The whole row toggles.
Switch {
    id: toggle

    // A screen reader presses and toggles as a click does.
    Accessible.onPressAction: if (toggle.enabled) { toggle.toggle(); toggle.toggled(); toggle.clicked(); }
    Accessible.onToggleAction: if (toggle.enabled) { toggle.toggle(); toggle.toggled(); toggle.clicked(); }
    property string caption
    property bool captionIsProblem: false
    // The first row of its section draws no separator above it.
    property bool first: false

    Layout.fillWidth: true
    // The switch goes to the trailing edge; the label and caption keep reading from the left.
    LayoutMirroring.enabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10

    background: Item {
        Rectangle {
            visible: !toggle.first
            x: 12
            width: parent.width - 12
            height: 1
            color: Theme.separator
        }
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: false
        spacing: 3

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: toggle.indicator.width + 12
            text: toggle.text
            wrapMode: Text.Wrap
        }
        Caption {
            Layout.rightMargin: toggle.indicator.width + 12
            visible: toggle.caption !== ""
            text: toggle.caption
            isProblem: toggle.captionIsProblem
        }
    }
}
