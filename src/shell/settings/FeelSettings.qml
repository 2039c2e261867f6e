import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The Feel tab: feedback sounds with their previews, and haptics.
SettingsPane {
    SettingsSection {
        title: "Sound"

        SettingsToggle {
            objectName: "soundToggle"
            first: true
            text: "Sound effects"
            checked: SettingsKeys.soundEffects
            onToggled: SettingsKeys.soundEffects = checked
        }
        SettingsRow {
            objectName: "styleRow"
            visible: SettingsKeys.soundEffects
            label: "Style"

            SegmentedPicker {
                objectName: "stylePicker"
                title: "Style"
                options: [{ value: "notes", text: "Notes" }, { value: "classic", text: "Classic" }]
                value: SettingsKeys.soundStyle
                onPicked: value => SettingsKeys.soundStyle = value
            }
        }
        SettingsRow {
            objectName: "volumeRow"
            visible: SettingsKeys.soundEffects
            label: "Volume"
            fillControls: true

            SymbolImage {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "speaker.fill"
                size: 16
                color: Theme.secondaryText
            }
            Slider {
                objectName: "volumeSlider"
                // A screen reader reads the range from these names.
                readonly property real minimumValue: from
                readonly property real maximumValue: to

                Accessible.name: "Volume"
                Layout.fillWidth: true
                from: 0.1
                to: 1.0
                stepSize: 0
                value: SettingsKeys.soundVolume
                onMoved: SettingsKeys.soundVolume = value
                // Heard once the drag ends, at the volume it ended on.
                onPressedChanged: {
                    if (!pressed)
                        SettingsKeys.previewVolume();
                }
            }
            SymbolImage {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "speaker.wave.3.fill"
                size: 16
                color: Theme.secondaryText
            }
        }
        SettingsRow {
            objectName: "styleCaption"
            caption: SettingsKeys.soundStyle === "classic"
                     ? "Varnholt's own sounds: Tink when a file lands, Pop for the Trash, Glass when a folder is clear."
                     : "Each slot plays its own note, rising while you're on a roll."
        }
    }

    SettingsSection {
        title: "Touch and motion"

        SettingsToggle {
            objectName: "hapticsToggle"
            first: true
            text: "Trackpad haptics"
            checked: SettingsKeys.haptics
            onToggled: SettingsKeys.haptics = checked
            caption: "This desktop gives no trackpad feedback; the choice is kept for when it can."
        }
        SettingsRow {
            caption: "Animations follow your desktop: “Reduce animation” in GNOME’s Accessibility settings, or KDE’s animation speed. VARNHOLT_REDUCE_MOTION=1 reduces them for Varnholt alone."
        }
    }
}
