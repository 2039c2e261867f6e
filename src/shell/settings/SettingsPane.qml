import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One tab of the settings window: its sections one under another. The pane is as high as its
// sections, so the window's height follows the tab shown.
Control {
    default property alias sections: column.data

    padding: 20
    topPadding: 16

    contentItem: ColumnLayout {
        id: column

        spacing: 18
    }
}
