import QtQuick
import Varnholt.Core

// The first page: the program's picture over a fan of cards, its promise, and the way on.
FocusScope {
    id: page

    property OnboardingModel model
    property bool appeared: false

    Keys.onReturnPressed: page.model.next()
    Keys.onEnterPressed: page.model.next()

    Column {
        anchors.centerIn: parent
        spacing: 26

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0

            RiffleIcon {
                model: page.model
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Rise {
                anchors.horizontalCenter: parent.horizontalCenter
                appeared: page.appeared
                delay: 0.12

                Text {
                    objectName: "welcomeTitle"
                    text: "Welcome to Varnholt"
                    textFormat: Text.PlainText
                    font.pixelSize: 42
                    font.bold: true
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Rise {
                anchors.horizontalCenter: parent.horizontalCenter
                appeared: page.appeared
                delay: 0.2

                Text {
                    text: "Clear out Downloads one keystroke at a time.\nEvery file lands in its project, keeps its name, and can always be undone."
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Theme.title3Size + 8
                    font.pixelSize: Theme.title3Size
                    color: Theme.secondaryText
                }
            }
        }

        Rise {
            anchors.horizontalCenter: parent.horizontalCenter
            appeared: page.appeared
            delay: 0.32

            AdaptiveButton {
                objectName: "tidyUpButton"
                prominent: true
                text: "Let’s Tidy Up"
                font.pixelSize: Theme.title3Size
                leftPadding: 28
                rightPadding: 28
                topPadding: 10
                bottomPadding: 10
                onClicked: page.model.next()
            }
        }
    }

    Component.onCompleted: page.appeared = true
}
