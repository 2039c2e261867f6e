import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The main window's content: onboarding, or the sidebar beside the detail column. It also holds
// what belongs to the whole window: the "Folder access" alert and the one about Varnholt's own
// files, the folder picker of the empty state, the project editor sheet, and the banner after a
// folder drop.
Item {
    id: root

    property bool choosingSource: false

    // Onboarding and the working layout cross-fade; the working layout also settles from a
    // slight zoom, unless motion is reduced. What a layer holds is made as the layer starts to
    // show and taken apart a step after it has faded out: views taken apart inside the fade's own
    // animation step run their last handlers there, and animations those start or stop crash Qt's
    // animation timer.
    Item {
        id: onboardingLayer

        // Not bound: the first run ending must not take it apart before it has faded out.
        property bool made: false

        function settle() {
            if (!visible && !AppModel.isOnboarding)
                made = false;
        }

        Component.onCompleted: made = AppModel.isOnboarding

        anchors.fill: parent
        opacity: AppModel.isOnboarding ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: Theme.modeSwitch; easing.type: Easing.InOutQuad }
        }

        Loader {
            anchors.fill: parent
            active: onboardingLayer.made
            sourceComponent: OnboardingView { }
        }

        Connections {
            target: AppModel

            function onIsOnboardingChanged() {
                if (AppModel.isOnboarding)
                    onboardingLayer.made = true;
            }
        }

        // The first run's last page may hold the keyboard until it fades out; then it goes to
        // the working layout, where the sorting screen asked for it.
        onVisibleChanged: {
            if (visible)
                return;
            workingLoader.forceActiveFocus();
            Qt.callLater(onboardingLayer.settle); // qmllint disable type
        }
    }

    Item {
        id: workingLayer

        property bool made: false

        function settle() {
            if (!visible && AppModel.isOnboarding)
                made = false;
        }

        Component.onCompleted: made = !AppModel.isOnboarding

        anchors.fill: parent
        opacity: AppModel.isOnboarding ? 0 : 1
        scale: AppModel.isOnboarding && !Theme.reduceMotion ? 1.02 : 1
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: Theme.modeSwitch; easing.type: Easing.InOutQuad }
        }
        Behavior on scale {
            NumberAnimation { duration: Theme.modeSwitch; easing.type: Easing.InOutQuad }
        }

        Loader {
            id: workingLoader

            anchors.fill: parent
            active: workingLayer.made
            focus: true
            sourceComponent: splitView
        }

        Connections {
            target: AppModel

            function onIsOnboardingChanged() {
                if (!AppModel.isOnboarding)
                    workingLayer.made = true;
            }
        }

        onVisibleChanged: {
            if (!visible)
                Qt.callLater(workingLayer.settle); // qmllint disable type
        }
    }

    // Qt 6.4's Loader cannot create components bound to this file, so what it loads
    // reads the file's ids unchecked.
    // qmllint disable unqualified
    Component {
        id: splitView

        SplitView {
            SidebarView {
                SplitView.minimumWidth: 210
                SplitView.preferredWidth: 240
                SplitView.maximumWidth: 320
            }

            Item {
                id: detail

                SplitView.fillWidth: true
                clip: true

                // A new screen for every change of what the column shows, so another source
                // starts with fresh display state. A screen shows what it was made for until it
                // goes: it never meets the next source's model, nor none while the column changes.
                Repeater {
                    model: [RootState.detail + "/" + RootState.screenKey]

                    Loader {
                        width: detail.width
                        height: detail.height
                        Component.onCompleted: {
                            switch (RootState.detail) {
                            case RootState.Offload:
                                sourceComponent = offloadPage;
                                break;
                            case RootState.Triage:
                                setSource("TriageView.qml", { "triageModel": RootState.triageModel });
                                break;
                            case RootState.Gone:
                                sourceComponent = goneSource;
                                break;
                            default:
                                sourceComponent = emptyState;
                            }
                        }
                    }
                }

                NoticeHost {
                    anchors.fill: parent
                }
            }
        }
    }
    // qmllint enable unqualified

    // qmllint disable unqualified
    Component {
        id: emptyState

        ContentUnavailable {
            symbol: "tray.2"
            title: "Pick a folder to sort"
            description: "Choose Downloads, Desktop, or any folder. Varnholt remembers the folders you allow."
            actionText: "Choose Folder…"
            onActionTriggered: root.choosingSource = true
        }
    }
    // qmllint enable unqualified

    Component {
        id: goneSource

        ContentUnavailable {
            symbol: "questionmark.folder"
            title: "That folder is gone"
        }
    }

    Component {
        id: offloadPage

        OffloadView {
            offloadModel: RootState.offload
        }
    }

    FolderChooser {
        id: sourcePicker

        onAccepted: RootState.chooseFolder(selectedFolder)
        onShowingChanged: {
            if (!showing)
                root.choosingSource = false;
        }
    }

    onChoosingSourceChanged: {
        if (choosingSource)
            sourcePicker.open();
    }

    ProblemAlert {
        objectName: "folderAccessAlert"
        title: "Folder access"
        problem: AppModel.accessProblem
        onDismissed: AppModel.accessProblem = ""
    }

    InterruptedOffloadAlert {
        objectName: "interruptedOffloadAlert"
        offloadModel: RootState.offload
    }

    // Varnholt's own files: a state that couldn't be saved or read whole, and the like.
    ProblemAlert {
        objectName: "homeFilesAlert"
        title: "Varnholt’s files"
        problem: AppModel.homeProblem
        onDismissed: AppModel.homeProblem = ""
    }

    // The project editor's sheet is made for the first draft, and kept. While it is open the
    // content beneath it dims and takes no pointer input; the menu bar above stays live.
    Loader {
        id: editorLayer

        property bool made: false

        anchors.fill: parent
        active: AppModel.hasProjectDraft || made
        sourceComponent: editorSheet
        onLoaded: made = true
    }

    Component {
        id: editorSheet

        Item {
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.45 : 0.22)
                opacity: sheet.opened ? 1 : 0
                visible: sheet.visible || opacity > 0

                Behavior on opacity {
                    NumberAnimation { duration: 160 }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    onWheel: wheel => wheel.accepted = true
                }
            }

            // It opens itself while the application model holds a project draft, and closing it
            // drops the draft.
            ProjectEditorView {
                id: sheet

                objectName: "projectEditorSheet"
            }
        }
    }
}
