import QtQuick
import QtQuick3D
import Varnholt.Core

// A 3D model file's live face: the model turning slowly about its vertical axis on a small dark
// stage, drawn over the card's still picture of it (which shows the same view). Nothing is drawn
// until the model has been read, nor ever when it cannot be; without a 3D scene graph (software
// rendering) the still picture stays. The model turns for as long as it is shown while its window
// is seen and in use: hidden, minimised or left for another window, nothing moves and no frame is
// drawn.
Item {
    id: turntable

    required property string path
    // Read when the model arrives: a model already shown keeps turning, or not.
    property bool spins: true

    // Set by the stage: the model is shown, and it is turning.
    property bool loaded: false
    property bool turning: false

    Accessible.ignored: true

    // Lights the file brings, of each kind, those beside the model or those inside it; an ambient
    // light lights every face alike.
    component FileLights: Node {
        id: place

        property var lights: []
        property bool withModel: false
        readonly property var placed: place.lights.filter(light => light.withModel === place.withModel)

        Repeater3D {
            model: place.placed.filter(light => light.kind === "directional" || light.kind === "ambient")
            delegate: DirectionalLight {
                id: sun

                required property var modelData
                readonly property bool ambient: sun.modelData.kind === "ambient"

                rotation: sun.modelData.rotation
                color: sun.modelData.color
                brightness: sun.ambient ? 0 : sun.modelData.brightness
                ambientColor: sun.ambient ? sun.modelData.color : "black"
            }
        }
        Repeater3D {
            model: place.placed.filter(light => light.kind === "point")
            delegate: PointLight {
                id: lamp

                required property var modelData

                position: lamp.modelData.position
                color: lamp.modelData.color
                brightness: lamp.modelData.brightness
                constantFade: lamp.modelData.constantFade
                linearFade: lamp.modelData.linearFade
                quadraticFade: lamp.modelData.quadraticFade
            }
        }
        Repeater3D {
            model: place.placed.filter(light => light.kind === "spot")
            delegate: SpotLight {
                id: spot

                required property var modelData

                position: spot.modelData.position
                rotation: spot.modelData.rotation
                color: spot.modelData.color
                brightness: spot.modelData.brightness
                constantFade: spot.modelData.constantFade
                linearFade: spot.modelData.linearFade
                quadraticFade: spot.modelData.quadraticFade
                coneAngle: spot.modelData.coneAngle
                innerConeAngle: spot.modelData.innerConeAngle
            }
        }
    }

    Loader {
        id: stage

        anchors.fill: parent
        active: turntable.path !== "" && turntable.GraphicsInfo.api !== GraphicsInfo.Software
                && turntable.GraphicsInfo.api !== GraphicsInfo.Unknown
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads reads the
        // file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: View3D {
            id: view

            // A 3D view takes the keyboard focus of its scope when it is made. Drawn on a face
            // outside the window's item tree (a texture's source), that focus reaches the window:
            // the sorting screen would lose the keyboard to it, and the window would keep pointing
            // at the view once that face has gone.
            focus: false

            Binding {
                target: turntable
                property: "loaded"
                value: geometry.loaded
            }
            Binding {
                target: turntable
                property: "turning"
                value: spin.running
            }

            opacity: geometry.loaded ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }

            environment: SceneEnvironment {
                backgroundMode: SceneEnvironment.Color
                clearColor: Qt.rgba(0.13, 0.13, 0.15, 1)
                antialiasingMode: SceneEnvironment.MSAA
                antialiasingQuality: SceneEnvironment.High
            }

            PerspectiveCamera {
                // At (0, 1.1, 3.9), looking at the origin.
                position: Qt.vector3d(0, 1.1, 3.9)
                eulerRotation.x: -Math.atan2(1.1, 3.9) * 180 / Math.PI
                fieldOfView: 30
                clipNear: 0.05
                clipFar: 100

                // Lit from the camera, as the still picture is.
                DirectionalLight {
                    brightness: 0.85
                    ambientColor: Qt.rgba(0.18, 0.18, 0.18, 1)
                }
            }

            // The file's lights beside the model stay where it puts them while the model turns.
            FileLights {
                lights: geometry.lights
            }

            Node {
                id: pivot

                property real turn: 0

                eulerRotation.y: -30 + turn

                FileLights {
                    lights: geometry.lights
                    withModel: true
                }

                Model {
                    geometry: ModelGeometry {
                        id: geometry

                        path: turntable.path
                        onLoadedChanged: if (geometry.loaded) turntable.spins = !Theme.reduceMotion
                    }
                    // Matte in the model's own colours, lit on whichever side faces the camera.
                    materials: CustomMaterial {
                        shadingMode: CustomMaterial.Shaded
                        vertexShader: "ModelSurface.vert"
                        fragmentShader: "ModelSurface.frag"
                        cullMode: Material.NoCulling
                    }
                }
            }

            // One turn in 14 seconds, going on from where it stopped.
            FrameAnimation {
                id: spin

                running: geometry.loaded && turntable.spins
                         && Theme.canBeSeen(turntable.visible, turntable.Window.visibility)
                         && turntable.Window.active
                onTriggered: pivot.turn = (pivot.turn + spin.frameTime * 360 / 14) % 360
            }
        }
        // qmllint enable unqualified
    }
}
