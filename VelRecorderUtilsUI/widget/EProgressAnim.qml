import QtQuick
import Qt5Compat.GraphicalEffects

// A pill-shaped waiting bar across which a soft highlight sweeps from left to right, every
// 1500 ms, for waits whose end cannot be foreseen.
Item {
    id: root

    property bool isDarkType: false

    readonly property color trackColor: isDarkType ? "#2e2932" : "#FFEBF1F5"
    readonly property color highlightColor: isDarkType ? "#6D7990" : "#FF7965FF"

    Rectangle {
        id: rootRect
        anchors.fill: parent
        color: root.trackColor
        visible: false
        clip: true

        Row {
            id: xmovingBox
            objectName: "band"
            Repeater {
                model: 1
                // The band: the gradient fills all of it, so it needs no source (an effect
                // inside its own source would read the texture it draws into).
                Item {
                    id: progressRect
                    width: rootRect.width
                    height: rootRect.height
                    LinearGradient {
                        anchors.fill: parent
                        start: Qt.point(0, 0)
                        end: Qt.point(progressRect.width, 0)
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: root.trackColor }
                            GradientStop { position: 0.5; color: root.highlightColor }
                            GradientStop { position: 1.0; color: root.trackColor }
                        }
                    }
                }
            }
        }
    }

    XAnimator {
        target: xmovingBox
        from: -rootRect.width
        to: rootRect.width
        duration: 1500
        loops: Animation.Infinite
        running: true
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        visible: false
        color: "black"
        radius: width / 2
    }

    OpacityMask {
        anchors.fill: rootRect
        source: rootRect
        maskSource: mask
        antialiasing: true
    }
}
