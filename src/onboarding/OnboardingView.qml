import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The first run: its pages over the moving colour field, the step dots beneath them. Pages slide
// in the direction of travel (a cross-fade with reduced motion); each visit builds a fresh page.
// It keeps one onboarding model for its whole life.
Item {
    id: view

    readonly property OnboardingModel onboarding: OnboardingModel { }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    OnboardingBackdrop {
        objectName: "onboardingBackdrop"
        anchors.fill: parent
        colors: view.onboarding.backdropColors
        opacity: Theme.isDark ? 0.32 : 0.22
        Accessible.ignored: true
    }

    StackView {
        id: pages

        objectName: "onboardingPages"
        anchors.fill: parent
        anchors.bottomMargin: dots.height + 26

        // The distance a page travels: from the right going forward, from the left going back.
        readonly property real travel: view.onboarding.isForward ? 90 : -90

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "x"
                    from: Theme.reduceMotion ? 0 : pages.travel
                    to: 0
                    duration: Theme.reduceMotion ? 200 : Spring.duration(0.6, 0.86)
                    easing.type: Easing.OutCubic
                }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reduceMotion ? 200 : 350 }
                NumberAnimation { property: "scale"; from: Theme.reduceMotion ? 1 : 0.98; to: 1; duration: 350 }
            }
        }
        replaceExit: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "x"
                    from: 0
                    to: Theme.reduceMotion ? 0 : -pages.travel
                    duration: Theme.reduceMotion ? 200 : Spring.duration(0.6, 0.86)
                    easing.type: Easing.OutCubic
                }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reduceMotion ? 200 : 300 }
                NumberAnimation { property: "scale"; from: 1; to: Theme.reduceMotion ? 1 : 0.98; duration: 300 }
            }
        }

        function page(step) {
            switch (step) {
            case OnboardingModel.Folders:
                return foldersPage;
            case OnboardingModel.ProjectPage:
                return projectPage;
            case OnboardingModel.Practice:
                return practicePage;
            default:
                return welcomePage;
            }
        }

        function show() {
            const shown = replace(null, page(view.onboarding.step), { "model": view.onboarding });
            if (shown)
                shown.forceActiveFocus();
        }

        Component.onCompleted: show()
    }

    Connections {
        target: view.onboarding

        function onStepChanged() {
            pages.show();
        }
    }

    PageDots {
        id: dots

        objectName: "pageDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 26
        count: view.onboarding.stepCount
        current: view.onboarding.stepIndex
    }

    Component {
        id: welcomePage

        WelcomeStep { }
    }
    Component {
        id: foldersPage

        FoldersStep { }
    }
    Component {
        id: projectPage

        ProjectStep { }
    }
    Component {
        id: practicePage

        PracticeStep { }
    }
}
