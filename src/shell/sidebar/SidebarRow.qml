import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// One row of the sidebar: a symbol and a text, with an optional count at the trailing edge. A
// selected row is drawn filled; a secondary row is dimmed. Right clicks ask for the row's menu.
ItemDelegate {
    id: row

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string symbolName
    property bool selected: false
    // A row that stands for a page reads as selectable, and as selected while its page shows.
    property bool selectable: false
    property bool secondary: false
    property int badge: 0
    property color tint: secondary ? Theme.secondaryText : Theme.text
    // The symbol's pop when it changes.
    property real symbolScale: 1
    property real symbolOpacity: 1

    signal menuRequested(point position)

    implicitHeight: 30
    leftInset: 8
    rightInset: 8
    leftPadding: 18
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    // Tab reaches every row; Return or Space picks it, the menu key (or Shift+F10) opens its menu.
    focusPolicy: Qt.StrongFocus
    Accessible.selectable: selectable
    Accessible.selected: selectable && selected
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Keys.onMenuPressed: row.menuRequested(Qt.point(row.leftPadding, row.height))
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
            row.menuRequested(Qt.point(row.leftPadding, row.height));
            event.accepted = true;
        }
    }

    background: Rectangle {
        radius: 6
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, row.selected ? 0.1 : row.hovered ? 0.05 : 0)

        FocusRing {
            shown: row.visualFocus
            cornerRadius: 6
        }
    }

    contentItem: RowLayout {
        spacing: 8

        SymbolImage {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            name: row.symbolName
            size: 16
            color: row.tint
            scale: row.symbolScale
            opacity: row.symbolOpacity
        }
        Label {
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.tint
        }
        Label {
            visible: row.badge > 0
            text: row.badge
            leftPadding: 6
            rightPadding: 6
            font.pointSize: Theme.calloutPointSize
            color: Theme.secondaryText
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)
            }
        }
    }

    // A new symbol replaces the old one with a short pop.
    onSymbolNameChanged: {
        if (!Theme.reduceMotion)
            replaceSymbol.restart();
    }
    ParallelAnimation {
        id: replaceSymbol

        NumberAnimation { target: row; property: "symbolScale"; from: 0.5; to: 1; duration: 220; easing.type: Easing.OutBack }
        NumberAnimation { target: row; property: "symbolOpacity"; from: 0; to: 1; duration: 160 }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.menuRequested(eventPoint.position)
    }
}
