import QtQuick
import QtQuick.Controls

// A menu of commands, as wide as its widest row, each row showing its shortcut.
Menu {
    id: menu

    width: {
        let widest = 0;
        let padding = 0;
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i);
            if (!row || !row.contentItem)
                continue;
            widest = Math.max(widest, row.contentItem.implicitWidth);
            padding = Math.max(padding, row.leftPadding + row.rightPadding);
        }
        return Math.max(implicitWidth, widest + padding);
    }
    delegate: CommandMenuItem { }
}
