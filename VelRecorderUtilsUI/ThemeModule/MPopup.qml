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
    property real __restY: 0

    padding: 0

    onAboutToShow: {
        __restY = y
        isEnter = true
    }
    onAboutToHide: isEnter = false

    Component.onCompleted: {
        if (widthModalBg > 0 || heightModalBg > 0) {
            parent = T.Overlay.overlay
            if (parent) {
                x = Math.round((parent.width - width) / 2)
                y = Math.round((parent.height - height) / 2)
            }
        }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: control.animationTime }
            NumberAnimation {
                property: "y"; from: control.__restY + 8; to: control.__restY; duration: control.animationTime
            }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: control.animationTime }
    }

    background: MRectangle {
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
