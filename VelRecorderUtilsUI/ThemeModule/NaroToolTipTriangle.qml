import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A speech bubble with a small triangle pointing at its parent, below the parent by default.
// Each time it shows it flips above or below to fit the window, and when the window pushes the
// bubble sideways the triangle moves the other way so it still points at the parent's centre.
// The side alignments put the bubble left or right of the parent, vertically centred.
T.ToolTip {
    id: control

    property int alignment: Qt.AlignBottom
    property int textHAlignment: Text.AlignLeft
    property int textVAlignment: Text.AlignVCenter
    property int maxWidth: 300
    property alias centerBackground: bubble
    property alias textColor: label.color
    property int triangleWidth: 10
    property int triangleHeight: 6
    property int horizontalOffset: 0
    property int verticalOffset: 0
    readonly property bool __side: alignment === Qt.AlignLeft || alignment === Qt.AlignRight

    x: !parent ? 0
       : alignment === Qt.AlignLeft ? -implicitWidth - 4
       : alignment === Qt.AlignRight ? parent.width + 4
       : (parent.width - implicitWidth) / 2
    y: !parent ? 0
       : __side ? (parent.height - implicitHeight) / 2
       : alignment === Qt.AlignBottom ? parent.height + 4 : -implicitHeight - 4
    delay: 500
    timeout: -1
    margins: 2
    padding: 0
    leftPadding: 6
    rightPadding: 6
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: NaroTheme.fontSizeMicro
    font.family: NaroTheme.currentFontFamily
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentItem.implicitWidth + leftPadding + rightPadding)
                   + 2 * margins + (__side ? triangleHeight : 0)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentItem.implicitHeight + topPadding + bottomPadding)
                    + (__side ? 0 : triangleWidth) + 2 * margins

    // The sizes are the implicit ones: the popup takes them only once it is shown.
    function updateTrianleDirection() {
        if (!parent || !parent.Window.window)
            return
        const parentHeight = parent.height
        const windowHeight = parent.Window.height
        const centerY = parent.mapToItem(null, 0, parentHeight / 2).y
        if (alignment === Qt.AlignBottom && centerY + implicitHeight + parentHeight / 2 > windowHeight)
            alignment = Qt.AlignTop
        if (alignment === Qt.AlignTop && centerY - implicitHeight - parentHeight / 2 < 0)
            alignment = Qt.AlignBottom
    }

    function __overflow(center, size, limit) {
        if (center + size / 2 - limit > 0)
            return center + size / 2 - limit
        if (center - size / 2 < 0)
            return center - size / 2
        return 0
    }

    function updateHorizontalOffset() {
        if (!parent || __side || !parent.Window.window)
            return
        const centerX = parent.mapToItem(null, parent.width / 2, 0).x
        horizontalOffset = __overflow(centerX, implicitWidth, parent.Window.width) - leftMargin
    }

    function updateVerticalOffset() {
        if (!parent || !__side || !parent.Window.window)
            return
        const centerY = parent.mapToItem(null, 0, parent.height / 2).y
        verticalOffset = __overflow(centerY, implicitHeight, parent.Window.height) - topMargin
    }

    onVisibleChanged: {
        if (visible) {
            updateTrianleDirection()
            updateHorizontalOffset()
            updateVerticalOffset()
        }
        canvas.requestPaint()
    }

    // Sizes the tooltip; the text itself lives in the bubble.
    contentItem: Item {
        implicitWidth: Math.min(control.maxWidth, label.implicitWidth)
        implicitHeight: label.implicitHeight
    }

    background: Item {
        Rectangle {
            id: bubble
            objectName: "bubble"
            anchors.fill: parent
            anchors.topMargin: control.alignment === Qt.AlignBottom ? control.triangleHeight : 0
            anchors.bottomMargin: control.alignment === Qt.AlignTop ? control.triangleHeight : 0
            anchors.rightMargin: control.alignment === Qt.AlignLeft ? control.triangleWidth : 0
            anchors.leftMargin: control.alignment === Qt.AlignRight ? control.triangleWidth : 0
            color: NaroTheme.aideAltHight
            radius: 4
            onColorChanged: canvas.requestPaint()

            NaroText {
                id: label
                objectName: "toolTipText"
                anchors.fill: parent
                anchors.leftMargin: control.leftPadding + control.margins
                anchors.rightMargin: control.rightPadding + control.margins
                anchors.topMargin: control.margins
                anchors.bottomMargin: control.margins
                padding: 0
                text: control.text
                font: control.font
                color: NaroTheme.tooltipTextColor
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                horizontalAlignment: control.textHAlignment
                verticalAlignment: control.textVAlignment
                opacity: control.enabled ? 1 : 0.2
            }
        }

        Canvas {
            id: canvas
            objectName: "triangle"
            width: (control.__side ? control.triangleHeight : control.triangleWidth) + 1
            height: (control.__side ? control.triangleWidth : control.triangleHeight) + 1
            x: (control.alignment === Qt.AlignLeft ? parent.width - width
                : control.alignment === Qt.AlignRight ? 0 : (parent.width - width) / 2)
               + control.horizontalOffset + control.margins
            y: (control.alignment === Qt.AlignTop ? parent.height - height
                : control.alignment === Qt.AlignBottom ? 0 : (parent.height - height) / 2)
               + control.verticalOffset

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = bubble.color
                ctx.beginPath()
                switch (control.alignment) {
                case Qt.AlignTop:
                    ctx.moveTo(width / 2, height); ctx.lineTo(0, 0); ctx.lineTo(width, 0)
                    break
                case Qt.AlignBottom:
                    ctx.moveTo(width / 2, 0); ctx.lineTo(0, height); ctx.lineTo(width, height)
                    break
                case Qt.AlignLeft:
                    ctx.moveTo(width, height / 2); ctx.lineTo(0, 0); ctx.lineTo(0, height)
                    break
                default:
                    ctx.moveTo(0, height / 2); ctx.lineTo(width, 0); ctx.lineTo(width, height)
                }
                ctx.closePath()
                ctx.fill()
            }
        }
    }
}
