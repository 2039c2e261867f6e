pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The tray panel's content: what arrived in each source since it was last looked at, the sources
// that can't be read, and the footer. Never taller than `maximumHeight`: the sections scroll, the
// footer stays.
Pane {
    id: menu

    property real maximumHeight: 10000
    // Relative dates follow the clock only while someone can see them.
    property bool live: true
    readonly property InboxPanelModel inbox: InboxPanelModel {}

    signal opened()

    // The main window is asked for while the panel still has the focus: on Wayland the panel's
    // focus is what lets the program raise its window.
    function openSource(sourceID: string) {
        inbox.openSource(sourceID);
        menu.opened();
    }

    padding: 14
    palette.windowText: Theme.text
    palette.buttonText: Theme.text
    implicitWidth: 320
    implicitHeight: Math.min(maximumHeight,
        topPadding + bottomPadding + body.implicitHeight + layout.spacing * 2 + divider.height
        + footer.implicitHeight)
    background: null

    contentItem: ColumnLayout {
        id: layout

        spacing: 14

        ScrollView {
            id: scroller

            objectName: "inboxSections"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            Layout.preferredHeight: body.implicitHeight
            contentWidth: availableWidth
            clip: contentHeight > height
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: body

                width: scroller.availableWidth
                spacing: 14

                Repeater {
                    model: menu.inbox.problems

                    Button {
                        id: problemButton

                        // A screen reader presses as a click does.
                        Accessible.onPressAction: if (enabled) clicked()
                        required property inboxProblem modelData

                        Layout.fillWidth: true
                        flat: true
                        text: modelData.text
                        Accessible.name: text
                        contentItem: RowLayout {
                            spacing: 6
                            SymbolImage {
                                name: "exclamationmark.triangle"
                                size: 14
                                color: Theme.problem
                                Accessible.ignored: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: problemButton.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                Accessible.ignored: true
                            }
                        }
                        onClicked: menu.openSource(problemButton.modelData.sourceID)
                    }
                }

                Repeater {
                    model: menu.inbox.sections

                    InboxSectionView {
                        objectName: "inboxSection"
                        Layout.fillWidth: true
                        live: menu.live
                        onOpenSource: sourceID => menu.openSource(sourceID)
                    }
                }

                RowLayout {
                    objectName: "inboxEmptyState"
                    visible: menu.inbox.sections.length === 0 && menu.inbox.problems.length === 0
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    spacing: 10
                    // The sparkles bounce once when the panel first shows it.
                    Component.onCompleted: sparklesBounce.play()

                    SymbolImage {
                        id: sparkles

                        name: "sparkles"
                        size: 22
                        color: Theme.accent
                        Accessible.ignored: true

                        SymbolBounce {
                            id: sparklesBounce

                            target: sparkles
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Label {
                            text: "All caught up"
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                            font.bold: true
                        }
                        Label {
                            text: "New downloads show up here."
                            font.pixelSize: Theme.calloutSize
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider

            objectName: "inboxDivider"
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
            Accessible.ignored: true
        }

        RowLayout {
            id: footer

            Layout.fillWidth: true

            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                text: "Open Varnholt"
                flat: true
                font.pixelSize: Theme.calloutSize
                Accessible.name: text
                onClicked: menu.openSource("")
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "inboxQuit"
                text: "Quit"
                flat: true
                font.pixelSize: Theme.calloutSize
                Accessible.name: text
                onClicked: menu.inbox.quit()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: menu.inbox.quit()
    }
}
