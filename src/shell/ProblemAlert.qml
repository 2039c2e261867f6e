import QtQuick
import QtQuick.Controls

// A problem the whole window is told of, under a title, until it is dismissed. It opens whenever
// a problem arrives and stays open while the problem does; however it closes, `dismissed` lets the
// model clear the problem.
//
// A problem is shown once the call that reported it is over: a part that shows the problem in its
// own place (the project editor's bottom bar) takes it back within that call, and no alert opens.
Dialog {
    id: alert

    required property string problem

    signal dismissed()

    function showProblem() {
        if (problem !== "" && !visible)
            open();
    }

    function followProblem() {
        if (problem === "")
            close();
        else
            Qt.callLater(showProblem); // qmllint disable type
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent.width - 80)
    modal: true
    standardButtons: Dialog.Ok
    onClosed: dismissed()
    onProblemChanged: followProblem()
    Component.onCompleted: showProblem()

    Label {
        width: parent.width
        text: alert.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
}
