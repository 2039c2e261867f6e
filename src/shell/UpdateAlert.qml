import QtQuick
import QtQuick.Controls
import Varnholt.Core

// What an update check found: a newer release with its web page, or, for a check the user asked
// for, that this version is the newest or that the check failed.
Dialog {
    id: alert

    property Updates updates
    property url page

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 80 : 420)
    modal: true

    readonly property bool hasPage: String(page) !== ""

    function show(heading, message, release) {
        title = heading;
        text.text = message;
        page = release;
        open();
    }

    footer: DialogButtonBox {
        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            visible: alert.hasPage
            text: "Open Release Page"
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            text: alert.hasPage ? "Not Now" : "OK"
            DialogButtonBox.buttonRole: alert.hasPage ? Dialog.RejectRole : Dialog.AcceptRole
        }
    }

    Label {
        id: text

        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    // The page is a web address the signed feed gave; nothing is downloaded here.
    onAccepted: {
        if (hasPage)
            Qt.openUrlExternally(page);
    }

    Connections {
        target: alert.updates
        ignoreUnknownSignals: true

        function onUpdateAvailable(version, page) {
            alert.show("A new version of Varnholt is available", "Varnholt " + version + " is out.", page);
        }
        function onUpToDate(version) {
            alert.show("You’re up to date", "Varnholt " + version + " is the newest version.", "");
        }
        function onCheckFailed(message) {
            alert.show("Update check", message, "");
        }
    }
}
