import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The themed popup: a panel with a shadow, centred in the window's overlay. It is modal and
// closes only on request unless `isClosed` is set, which makes it close on Escape or a press
// outside instead. `contentMargins` keeps room around the panel for the shadow.
Popup {
    id: control

    property bool overlayVisible: true
    property bool isClosed: false
    property int backgroundRadius: NaroTheme.radiusL
    property color backgroundColor: NaroTheme.aideAltColor
    property color borderColor: NaroTheme.borderColor
    property int contentMargins: NaroTheme.layerEnable ? 8 : 0
    property int result: 0

    signal accepted()
    signal rejected()

    function done(newResult) {
        result = newResult
        close()
    }
    function accept() { accepted() }
    function reject() { rejected() }

    onAccepted: close()
    onRejected: close()

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 0
    modal: !isClosed
    closePolicy: isClosed ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: control.contentMargins
            color: control.backgroundColor
            radius: control.backgroundRadius
            border.width: 1
            border.color: control.borderColor
            // The shadow's effect items are made only while the popup shows: a closed popup
            // (every combo box holds one) then costs no effect at creation.
            layer.enabled: NaroTheme.layerEnable && control.visible
            layer.effect: NaroGlow {}
        }
    }

    T.Overlay.modal: Item {
        visible: control.overlayVisible
        NaroOverlayRect {
            anchors.fill: parent
            anchors.margins: control.contentMargins
        }
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
