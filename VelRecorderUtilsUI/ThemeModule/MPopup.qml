import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A light popup with fixed light or dark panel colours that fades in while rising 8 px and
// fades out. Given a backdrop size it moves into the window's overlay, centres itself once and
// dims a rounded band of that size behind it.
Popup {
    id: control

    property int radiusBorder: 12
    property int animationTime: 200
    property int radiusModalBg: 12
    property int widthModalBg: 0
    property int heightModalBg: 0
    property string bgColor: NaroTheme.currentTheme === 1 ? "#FFFFFF" : "#FF191f26"
    property string bgBorderColor: NaroTheme.currentTheme === 1 ? "#1A000000" : "#1AFFFFFF"
    property bool isEnter: false
    // The rise of the entry, applied to the panel and content rather than to `y`, which the
    // popup computes only once shown and a screen may bind.
    property real __rise: 0
    property bool __centred: false

    padding: 0

    onAboutToShow: {
        __centreInOverlay()
        isEnter = true
    }
    onAboutToHide: isEnter = false

    // Once: a popup made before its window (inside a view still being set up) has no overlay
    // yet, so it tries again after the event loop's pass and at the latest when it opens.
    function __centreInOverlay() {
        if (__centred || (widthModalBg <= 0 && heightModalBg <= 0))
            return
        const overlay = T.Overlay.overlay
        if (!overlay)
            return
        __centred = true
        parent = overlay
        // Bound rather than computed: the overlay may not have the window's size yet.
        x = Qt.binding(() => Math.round((overlay.width - width) / 2))
        y = Qt.binding(() => Math.round((overlay.height - height) / 2))
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: control.animationTime }
            NumberAnimation { property: "__rise"; from: 8; to: 0; duration: control.animationTime }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: control.animationTime }
    }

    Component.onCompleted: {
        __centreInOverlay()
        Qt.callLater(__centreInOverlay)
    }
    onContentItemChanged: if (contentItem) contentItem.transform = [riseOffset]
    Translate {
        id: riseOffset
        y: control.__rise
    }

    background: MRectangle {
        transform: riseOffset
        normalBgColor: control.bgColor
        normalBorderColor: control.bgBorderColor
        borderWidth: 1
        radius: control.radiusBorder
    }

    T.Overlay.modal: Item {
        Rectangle {
            objectName: "modalBackdrop"
            anchors.centerIn: parent
            width: control.widthModalBg > 0 ? control.widthModalBg : parent.width
            height: control.heightModalBg > 0 ? control.heightModalBg : parent.height
            color: "#80000000"
            radius: control.radiusModalBg
            opacity: control.isEnter ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: control.animationTime; easing.type: Easing.InOutQuad }
            }
        }
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
