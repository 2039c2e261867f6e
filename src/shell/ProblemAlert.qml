import QtQuick
import QtQuick.Controls

// A problem the whole window is told of, under a title, until it is dismissed. It opens whenever
// a problem arrives; however it closes, `dismissed` lets the model clear the problem.
Dialog {
    id: alert

    required property string problem

    signal dismissed()

    function showProblem() {
        if (problem !== "" && !visible)
            open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent.width - 80)
    modal: true
    standardButtons: Dialog.Ok
    onClosed: dismissed()
    onProblemChanged: showProblem()
    Component.onCompleted: showProblem()

    Label {
        width: parent.width
        text: alert.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
}
