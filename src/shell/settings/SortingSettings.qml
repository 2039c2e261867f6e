import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The Sorting tab: how arrivals travel as cards and batches, and where the moves log is.
SettingsPane {
    id: sorting

    readonly property var batchings: [
        { value: "sitting", text: "Arrived together" },
        { value: "website", text: "By website" },
        { value: "off", text: "Off" }
    ]

    SettingsSection {
        title: "Cards"

        SettingsToggle {
            objectName: "groupRelatedToggle"
            first: true
            text: "Group related files"
            checked: SettingsKeys.groupRelatedFiles
            onToggled: SettingsKeys.groupRelatedFiles = checked
            caption: "An archive and the folder it unzipped to, or one name exported in several formats, travel as one card. Press U to split a group."
        }
    }

    SettingsSection {
        title: "Batches"

        SettingsRow {
            first: true
            label: "Batch downloads"
            caption: "Files that arrived within " + SettingsKeys.batchGapMinutes
                     + " minutes of each other travel as one batch. By website keeps each site's files apart. With no subfolder key pressed, each file goes to the subfolder that suits it. Press U to split a batch into cards."

            ComboBox {
                id: batchingPicker

                objectName: "batchingPicker"
                Accessible.name: "Batch downloads"
                model: sorting.batchings
                textRole: "text"
                valueRole: "value"
                implicitContentWidthPolicy: ComboBox.WidestText
                currentIndex: sorting.batchings.findIndex(option => option.value === SettingsKeys.batchDownloads)
                onActivated: SettingsKeys.batchDownloads = currentValue

                // Plain text, not a field a screen reader would take for an unnamed entry: the
                // box itself carries the name.
                contentItem: Text {
                    leftPadding: 8
                    rightPadding: batchingPicker.indicator ? batchingPicker.indicator.width + 4 : 8
                    text: batchingPicker.displayText
                    font: batchingPicker.font
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }
    }

    SettingsSection {
        title: "Moves log"

        SettingsRow {
            first: true
            caption: "Every move is logged with its old and new path, so you can trace files when relinking in After Effects or Illustrator."
        }
        SettingsRow {
            fillControls: true

            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                text: "Show Log in File Manager"
                onClicked: MenuCommands.showMovesLog()
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
