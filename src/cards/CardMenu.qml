pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The context menu of a card or of a file inside one: its entries, in order, each "reveal" or
// "preview".
Menu {
    id: menu

    property var entries: []

    signal chosen(string entry)

    Instantiator {
        model: menu.entries

        MenuItem {
            required property string modelData

            text: modelData === "reveal" ? "Show in File Manager" : "Quick Look"
            onTriggered: menu.chosen(modelData)
        }

        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
