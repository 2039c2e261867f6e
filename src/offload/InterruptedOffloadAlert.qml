import QtQuick
import QtQuick.Controls
import Varnholt.Core

// Asks about a project that a killed run left half offloaded: finish the offload onto its drive, or
// bring the files that went back from the drive. "Not Now" leaves both on the offload page. No
// button has the focus when it opens, so no key typed before it showed answers it.
Dialog {
    id: alert

    required property OffloadModel offloadModel
    readonly property string projectID: offloadModel ? offloadModel.interruptedProject : ""

    function follow() {
        if (projectID === "")
            close();
        else if (!visible)
            open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 80 : 460)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: "Offload not finished"
    onProjectIDChanged: follow()
    Component.onCompleted: follow()
    // However it closes, the window asks about this project no more in this launch.
    onClosed: {
        if (projectID !== "")
            offloadModel.postponeInterrupted(projectID);
    }

    Label {
        width: parent.width
        text: alert.offloadModel ? alert.offloadModel.interruptedText : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            text: "Finish Offload"
            onClicked: {
                alert.offloadModel.answerInterrupted(alert.projectID, true);
                alert.close();
            }
        }
        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            text: "Bring Files Back"
            onClicked: {
                alert.offloadModel.answerInterrupted(alert.projectID, false);
                alert.close();
            }
        }
        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            text: "Not Now"
            onClicked: alert.close()
        }
    }
}
