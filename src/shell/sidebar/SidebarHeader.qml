import QtQuick
import QtQuick.Controls

// The header of a sidebar section.
Label {
    topPadding: 14
    bottomPadding: 4
    leftPadding: 18
    rightPadding: 12
    font.pointSize: Theme.calloutPointSize
    font.weight: Font.DemiBold
    color: Theme.secondaryText
    elide: Text.ElideRight
}
