pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The offload page: the drives, the folder on the chosen one, the projects to offload, the
// options, the run bar and what can be restored. Everything shown comes from the offload model
// through the page object; the model outlives the page, so choices survive leaving it.
Item {
    id: view

    required property OffloadModel offloadModel

    OffloadPage {
        id: offloadPage

        offloadModel: view.offloadModel
        onAskBack: (projectID, name) => {
            backQuestion.projectID = projectID;
            backQuestion.projectName = name;
            backQuestion.open();
        }
    }

    // No drive: what to do, and what can still be undone.
    ColumnLayout {
        visible: !offloadPage.hasDrives
        anchors.centerIn: parent
        width: Math.min(460, view.width - 40)
        spacing: 24

        ContentUnavailable {
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            symbol: "externaldrive.badge.plus"
            title: "Plug in a drive"
            description: "Your external drives show up here, ready to take finished projects off this computer."
        }
        RestoreSection {
            visible: offloadPage.hasRestores
            Layout.fillWidth: true
            page: offloadPage
            offloadModel: view.offloadModel
        }
    }

    ScrollView {
        id: scroller

        visible: offloadPage.hasDrives
        anchors.fill: parent
        contentWidth: availableWidth
        // The column's padding is part of what scrolls, so the last section reaches the window.
        contentHeight: content.implicitHeight + 2 * content.y
        // Shown for as long as the page is taller than the window, not only while it moves.
        ScrollBar.vertical: ScrollBar {
            parent: scroller
            x: scroller.width - width
            y: scroller.topPadding
            height: scroller.availableHeight
            policy: scroller.contentHeight > scroller.availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Accessible.name: "Scroll the page"
        }

        // Keeps the control that takes the keyboard in sight.
        function reveal(item: Item) {
            const flick = scroller.contentItem as Flickable;
            let inside = item;
            while (inside && inside !== content)
                inside = inside.parent;
            if (!flick || !inside)
                return;
            const top = item.mapToItem(flick.contentItem, 0, 0).y - 12;
            const bottom = top + item.height + 24;
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top);
            else if (bottom > flick.contentY + flick.height)
                flick.contentY = Math.min(bottom - flick.height, Math.max(0, flick.contentHeight - flick.height));
        }

        Connections {
            target: view.Window.window

            function onActiveFocusItemChanged() {
                if (view.Window.activeFocusItem)
                    scroller.reveal(view.Window.activeFocusItem);
            }
        }

        ColumnLayout {
            id: content

            x: 28
            y: 28
            width: Math.min(860, scroller.availableWidth) - 56
            spacing: 28

            // Drives
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12

                Heading {
                    text: "Drive"
                }
                Flickable {
                    id: cardStrip

                    Layout.fillWidth: true
                    Layout.preferredHeight: cards.implicitHeight + 8
                    contentWidth: cards.implicitWidth + 8
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    // Brings a card that takes the keyboard or is chosen wholly into the strip.
                    function reveal(card: Item) {
                        if (cardStrip.width <= 0)
                            return;
                        const left = card.x;
                        const right = card.x + card.width + 8;
                        if (left < cardStrip.contentX)
                            cardStrip.contentX = Math.max(0, left);
                        else if (right > cardStrip.contentX + cardStrip.width)
                            cardStrip.contentX = Math.min(right - cardStrip.width,
                                                          Math.max(0, cardStrip.contentWidth - cardStrip.width));
                    }

                    // The chosen card stays in view as the strip is laid out or resized.
                    onWidthChanged: {
                        for (let index = 0; index < driveCards.count; ++index) {
                            const card = driveCards.itemAt(index) as DriveCard;
                            if (card && card.isSelected)
                                cardStrip.reveal(card);
                        }
                    }

                    Row {
                        id: cards

                        x: 4
                        y: 4
                        spacing: 12
                        // The drives are one group of radio buttons to a screen reader.
                        Accessible.role: Accessible.Grouping
                        Accessible.name: "Drives"

                        Repeater {
                            id: driveCards

                            model: offloadPage.drives

                            DriveCard {
                                id: driveCard

                                enabled: !view.offloadModel.isRunning || isSelected
                                onActiveFocusChanged: {
                                    if (activeFocus)
                                        cardStrip.reveal(driveCard);
                                }
                                onIsSelectedChanged: {
                                    if (isSelected)
                                        cardStrip.reveal(driveCard);
                                }
                                onXChanged: {
                                    if (isSelected)
                                        cardStrip.reveal(driveCard);
                                }
                                onClicked: {
                                    offloadPage.selectDrive(driveCard.volumeID);
                                    // The click checked it; the model says which drive is chosen.
                                    driveCard.checked = Qt.binding(() => driveCard.isSelected);
                                }
                            }
                        }
                    }
                }
            }

            // Destination
            RowLayout {
                visible: offloadPage.hasChosenDrive
                Layout.fillWidth: true
                spacing: 8

                SymbolImage {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    name: "folder"
                    size: 16
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
                Label {
                    Layout.maximumWidth: 320
                    text: offloadPage.destinationText
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Button {
                    // A screen reader presses as a click does.
                    Accessible.onPressAction: if (enabled) clicked()
                    text: "Change…"
                    enabled: !view.offloadModel.isRunning
                    Accessible.name: "Change destination folder"
                    onClicked: folderPicker.open()
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    text: "Projects keep their exact folder structure on the drive."
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Layout.maximumWidth: 300
                }
            }

            // Projects
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                Heading {
                    text: "Projects"
                }
                Label {
                    visible: offloadPage.showsCreateHint
                    text: "Create a project first, then offload it when you're done with it."
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Repeater {
                        model: offloadPage.candidates

                        ColumnLayout {
                            id: candidate

                            required property string projectID
                            required property string name
                            required property color projectColor
                            required property string folder
                            required property string missingDrive
                            required property string sizeText
                            required property bool isSelected
                            required property bool hasProgress
                            required property real fraction
                            required property string status
                            required property string failure

                            Layout.fillWidth: true
                            spacing: 0

                            OffloadRow {
                                Layout.fillWidth: true
                                projectID: candidate.projectID
                                name: candidate.name
                                projectColor: candidate.projectColor
                                folder: candidate.folder
                                missingDrive: candidate.missingDrive
                                sizeText: candidate.sizeText
                                isSelected: candidate.isSelected
                                hasProgress: candidate.hasProgress
                                fraction: candidate.fraction
                                status: candidate.status
                                failure: candidate.failure
                                onClicked: offloadPage.toggleSelection(candidate.projectID)
                            }
                            Divider {}
                        }
                    }
                    Repeater {
                        model: offloadPage.offloaded

                        ColumnLayout {
                            id: done

                            required property string projectID
                            required property string name
                            required property color projectColor
                            required property string whereLine
                            required property bool justFinished

                            Layout.fillWidth: true
                            spacing: 0

                            OffloadedRow {
                                Layout.fillWidth: true
                                projectID: done.projectID
                                name: done.name
                                projectColor: done.projectColor
                                whereLine: done.whereLine
                                justFinished: done.justFinished
                                onBackRequested: offloadPage.requestBack(done.projectID)
                            }
                            Divider {}
                        }
                    }
                }
            }

            // Options
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                enabled: !view.offloadModel.isRunning

                CheckBox {
                    // A screen reader presses and toggles as a click does.
                    Accessible.onPressAction: if (enabled) { toggle(); toggled(); clicked(); }
                    Accessible.onToggleAction: if (enabled) { toggle(); toggled(); clicked(); }
                    text: "Keep empty project folders on this computer"
                    checked: view.offloadModel.keepSkeleton
                    Accessible.name: text
                    onToggled: view.offloadModel.keepSkeleton = checked
                }
                Label {
                    text: "Originals"
                    textFormat: Text.PlainText
                }
                RadioButton {
                    // A screen reader presses and toggles as a click does.
                    Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                    Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                    text: "Remove after verifying"
                    checked: view.offloadModel.originals === "remove"
                    Accessible.name: "Originals: " + text
                    onToggled: view.offloadModel.originals = "remove"
                }
                RadioButton {
                    // A screen reader presses and toggles as a click does.
                    Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                    Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                    text: "Move to Trash"
                    checked: view.offloadModel.originals === "trash"
                    Accessible.name: "Originals: " + text
                    onToggled: view.offloadModel.originals = "trash"
                }
                Label {
                    Layout.fillWidth: true
                    text: view.offloadModel.originals === "trash"
                          ? "Originals go to the Trash after verifying. Space is freed when you empty it."
                          : "Each file is checksum-verified on the drive before the original is removed, which frees the space right away."
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            // Run bar
            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                RowLayout {
                    visible: offloadPage.freedText !== ""
                    spacing: 6

                    SymbolImage {
                        id: sparkles

                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        name: "sparkles"
                        size: 20
                        color: Theme.accent
                        Accessible.ignored: true

                        SymbolBounce {
                            id: freedBounce

                            target: sparkles
                        }
                        Connections {
                            target: view.offloadModel

                            function onCompletedRunsChanged() {
                                freedBounce.play();
                            }
                        }
                    }
                    Label {
                        text: offloadPage.freedText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.title3Size
                        font.weight: Font.DemiBold
                    }
                }
                ColumnLayout {
                    visible: offloadPage.freedText === "" && offloadPage.summaryText !== ""
                    spacing: 2

                    Label {
                        text: offloadPage.summaryText
                        textFormat: Text.PlainText
                    }
                    Label {
                        visible: offloadPage.shortageText !== ""
                        text: offloadPage.shortageText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.calloutSize
                        color: Theme.destructive
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                AdaptiveButton {
                    id: stopButton

                    readonly property string help: "Stops before cleanup. If cleanup has already begun, finishes that project and keeps its Undo record."

                    visible: view.offloadModel.isRunning
                    text: "Stop"
                    Accessible.name: text
                    Accessible.description: help
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: help
                    contentItem: SymbolLabel {
                        symbol: "stop.circle"
                        text: stopButton.text
                        color: Theme.text
                    }
                    onClicked: offloadPage.stopOffload()
                }
                AdaptiveButton {
                    id: offloadButton

                    prominent: true
                    leftPadding: 18
                    rightPadding: 18
                    enabled: offloadPage.canOffload
                    text: view.offloadModel.isRunning ? "Offloading…" : "Offload"
                    Accessible.name: text
                    contentItem: SymbolLabel {
                        symbol: "externaldrive.badge.plus"
                        text: offloadButton.text
                        color: "white"
                    }
                    onClicked: offloadPage.startOffload()
                }
            }

            RestoreSection {
                visible: offloadPage.hasRestores
                Layout.fillWidth: true
                page: offloadPage
                offloadModel: view.offloadModel
            }
        }
    }

    FolderChooser {
        id: folderPicker

        title: "Choose a folder on " + offloadPage.driveName
        currentFolder: offloadPage.pickerFolder
        onAccepted: offloadPage.chooseDestination(selectedFolder)
    }

    Dialog {
        id: backQuestion

        property string projectID
        property string projectName

        anchors.centerIn: parent
        modal: true
        title: "Is " + projectName + " back on this computer?"
        standardButtons: Dialog.Yes | Dialog.Cancel

        Label {
            width: 360
            text: "Its folder here is missing or empty. Copy the project back from the drive first, or it will be shown as on this computer with nothing in it."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        onAccepted: offloadPage.confirmBack(projectID)
    }

    component Heading: Label {
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodySize
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.separator
    }

    component SymbolLabel: RowLayout {
        id: symbolLabel

        property string symbol
        property string text
        property color color

        spacing: 6

        SymbolImage {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            name: symbolLabel.symbol
            size: 16
            color: symbolLabel.color
            Accessible.ignored: true
        }
        Label {
            text: symbolLabel.text
            textFormat: Text.PlainText
            color: symbolLabel.color
        }
    }
}
