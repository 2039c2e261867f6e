pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The second page: which folders to sort. A tile per folder, switched on or off with a click,
// showing how many files wait; a dashed tile adds any other folder. Tiles wrap onto more rows,
// and the rows scroll, when there are more than the window is wide.
FocusScope {
    id: page

    property OnboardingModel model
    property bool appeared: false

    function goOn() {
        if (page.model.chosenCount > 0)
            page.model.next();
    }

    Keys.onReturnPressed: page.goOn()
    Keys.onEnterPressed: page.goOn()

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 940)
        spacing: 26

        Rise {
            id: headerRise

            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared

            StepHeader {
                title: "What should we sort?"
                detail: "Pick the folders where clutter piles up. You can add more from the sidebar any time."
            }
        }

        Flickable {
            id: tiles

            objectName: "folderTiles"
            // Room for the header, the note and the footer; what is left scrolls.
            readonly property real room: page.height - 80 - 3 * column.spacing - headerRise.height - note.height - footer.height

            width: parent.width
            height: Math.min(flow.height + 12, Math.max(170, room))
            contentWidth: width
            contentHeight: flow.height + 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }

            // Keeps the tile that takes the keyboard in sight, its grown outline included.
            function reveal(item) {
                const top = item.mapToItem(contentItem, 0, 0).y;
                if (top - 6 < contentY)
                    contentY = Math.max(0, top - 6);
                else if (top + item.height + 6 > contentY + height)
                    contentY = Math.min(contentHeight - height, top + item.height - height + 6);
            }

            Flow {
                id: flow

                x: Math.max(0, (tiles.width - implicitRowWidth) / 2)
                y: 6
                width: Math.min(tiles.width, implicitRowWidth)
                spacing: 14

                // As wide as the tiles that fit in one row.
                readonly property real implicitRowWidth: {
                    const count = choices.count + 1;
                    const fit = Math.max(1, Math.floor((tiles.width + spacing) / (168 + spacing)));
                    const perRow = Math.min(count, fit);
                    return perRow * 168 + (perRow - 1) * spacing;
                }

                Repeater {
                    id: choices

                    model: page.model.folders

                    Rise {
                        id: risen

                        required property int index
                        required property string folderID
                        required property string name
                        required property string shownPath
                        required property string symbol
                        required property bool isOn
                        required property int count
                        required property bool isLooking
                        required property string problem

                        width: 168
                        height: 156
                        appeared: page.appeared
                        delay: 0.08 + 0.06 * index

                        FolderTile {
                            objectName: "folderTile"
                            width: 168
                            height: 156
                            name: risen.name
                            shownPath: risen.shownPath
                            symbol: risen.symbol
                            isOn: risen.isOn
                            count: risen.count
                            isLooking: risen.isLooking
                            problem: risen.problem
                            onClicked: page.model.toggle(risen.folderID)
                            onRetry: page.model.retry(risen.folderID)
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    tiles.reveal(risen);
                            }
                        }
                    }
                }

                Rise {
                    id: addRise

                    width: 168
                    height: 156
                    appeared: page.appeared
                    delay: 0.08 + 0.06 * choices.count

                    AddFolderTile {
                        objectName: "addFolderTile"
                        width: 168
                        height: 156
                        onClicked: folderDialog.open()
                        onActiveFocusChanged: {
                            if (activeFocus)
                                tiles.reveal(addRise);
                        }
                    }
                }
            }
        }

        Rise {
            id: note

            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.3

            GlassSurface {
                implicitWidth: noteRow.implicitWidth + 28
                implicitHeight: noteRow.implicitHeight + 28
                radius: 14

                Row {
                    id: noteRow

                    x: 14
                    y: 14
                    spacing: 12

                    SymbolImage {
                        name: "lightbulb"
                        size: 18
                        color: Theme.accent
                    }
                    Column {
                        spacing: 6

                        Text {
                            width: 440
                            text: "Varnholt looks only at the folders you pick. Nothing moves until you press a key."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.calloutSize
                            color: Theme.secondaryText
                        }
                        Repeater {
                            model: page.model.folderProblems

                            Text {
                                required property string modelData

                                objectName: "folderProblem"
                                width: 440
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: Theme.calloutSize
                                color: Theme.designAccent
                            }
                        }
                    }
                }
            }
        }

        Rise {
            id: footer

            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.36

            StepFooter {
                onBack: page.model.back()

                AdaptiveButton {
                    objectName: "continueButton"
                    prominent: true
                    enabled: page.model.chosenCount > 0
                    text: "Continue"
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 7
                    bottomPadding: 7
                    font.pixelSize: Theme.bodySize
                    onClicked: page.goOn()
                }
            }
        }
    }

    FolderChooser {
        id: folderDialog

        title: "Choose a folder that collects clutter. Files only move when you say so."
        acceptLabel: "Sort This Folder"
        onAccepted: page.model.addFolder(selectedFolder)
    }

    Component.onCompleted: {
        page.appeared = true;
        page.model.startCounting();
    }
}
