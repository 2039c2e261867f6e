import QtQuick
import QtQuick3D
import Varnholt.Core

// The 3D stage of the papers in flight, laid exactly over the flight layer: one scene unit is one
// point in the plane of the cards, so the layer's point (x, y) is the scene's (x, -y, 0). Each paper
// is a sheet the size of its card with the card's face on the front and the card's plain colour on
// the back; its track gives its pose, and its shaders crumple it.
View3D {
    id: stage

    property PaperList papers

    camera: camera
    // Drawn into a texture of its own, laid over the screen as any item is. Drawn straight into the
    // window instead, the paper would be depth-tested against what the window's opaque items leave
    // in the depth buffer, and hidden behind the screen's own background.
    renderMode: View3D.Offscreen
    environment: SceneEnvironment {
        backgroundMode: SceneEnvironment.Transparent
    }

    PerspectiveCamera {
        id: camera
        // Far enough back that the paper's depth reads only as a slight perspective.
        readonly property real distance: 1800
        position: Qt.vector3d(stage.width / 2, -stage.height / 2, distance)
        fieldOfViewOrientation: PerspectiveCamera.Vertical
        fieldOfView: 2 * Math.atan(Math.max(1, stage.height) * 0.5 / distance) * 180 / Math.PI
        clipNear: 1
        clipFar: 6000
    }

    Repeater3D {
        model: stage.papers

        delegate: Model {
            id: sheet

            required property FlightTrack track
            readonly property paperPose pose: track.paperPose
            readonly property real crumple: pose.amount
            readonly property real fade: pose.opacity

            position: pose.position
            rotation: pose.rotation
            scale: Qt.vector3d(pose.scale, pose.scale, pose.scale)
            geometry: PaperSheetGeometry {
                id: geometry
                sheetWidth: sheet.track.paperSize.width
                sheetHeight: sheet.track.paperSize.height
                seed: sheet.track.paperSeed
            }
            materials: [
                CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    vertexShader: "PaperSheet.vert"
                    fragmentShader: "PaperFace.frag"
                    sourceBlend: CustomMaterial.One
                    destinationBlend: CustomMaterial.OneMinusSrcAlpha
                    depthDrawMode: Material.AlwaysDepthDraw
                    property real amount: sheet.crumple
                    property real radius: geometry.radius
                    property real fade: sheet.fade
                    property TextureInput face: TextureInput {
                        texture: Texture {
                            sourceItem: FileCardFace {
                                width: sheet.track.paperSize.width
                                height: sheet.track.paperSize.height
                                card: sheet.track.card
                                compact: sheet.track.compact
                                showsDetails: !sheet.track.compact
                                live: false
                                decorated: false
                            }
                        }
                    }
                },
                CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    vertexShader: "PaperSheet.vert"
                    fragmentShader: "PaperBack.frag"
                    sourceBlend: CustomMaterial.One
                    destinationBlend: CustomMaterial.OneMinusSrcAlpha
                    depthDrawMode: Material.AlwaysDepthDraw
                    property real amount: sheet.crumple
                    property real radius: geometry.radius
                    property real fade: sheet.fade
                    // As a vector, so that it reaches the shader as it is drawn on the cards.
                    property vector4d paper: Qt.vector4d(Theme.cardFill.r, Theme.cardFill.g, Theme.cardFill.b, 1)
                }
            ]
        }
    }
}
