import QtQuick
import QtQuick.Controls
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0

// The custom camera layout: the current preview frame with the camera as a square the user
// drags to where it should stand. Apply reports the square's top-left corner as fractions of
// the canvas.
Popup {
    id: dialog

    property string previewBgSource: "qrc:/images/temp_bg.jpg"
    property string cameraBlockSource: "qrc:/images/background/select_color.png"
    readonly property bool isMacOS: Qt.platform.os === "osx"
    property real layoutWidth: 768
    property real layoutHeight: 432
    property alias cameraSquare: square

    signal applyCustomLayout(point pos)

    // The layout area has the composed canvas's aspect, so the frame fills it and the square's
    // fractions of the area are fractions of the canvas.
    function layoutSizeFor(canvasWidth, canvasHeight) {
        if (canvasWidth / canvasHeight > 768 / 432)
            return Qt.size(768, 768 * canvasHeight / canvasWidth)
        return Qt.size(432 * canvasWidth / canvasHeight, 432)
    }

    function openDialog(size, pos) {
        let canvas = globalEditMetadata.canvasSize
        console.log("canvasOriginSize:", canvas.width, canvas.height)
        if (!(canvas.width > 0 && canvas.height > 0))
            canvas = Qt.size(768, 432)
        const layout = layoutSizeFor(canvas.width, canvas.height)
        layoutWidth = layout.width
        layoutHeight = layout.height

        const frame = OrvaneEditor.getCurrentPreviewFrameImageUrl(false)
        previewBgSource = frame !== "" ? frame : "qrc:/images/temp_bg.jpg"
        const camera = OrvaneEditor.getCurrentPreviewCameraImageUrl()
        cameraBlockSource = camera !== "" ? camera : "qrc:/images/background/select_color.png"

        const rect = OrvaneEditor.getCurrentPreviewCameraOutputRectNorm()
        let origin = pos
        if (rect.width > 0 && rect.height > 0) {
            square.width = Math.ceil(layoutWidth * rect.width)
            square.height = Math.ceil(layoutHeight * rect.height)
            origin = Qt.point(rect.x, rect.y)
        } else {
            const share = size >= 20 && size <= 100 ? size / 100 : 0.2
            square.width = square.height = Math.ceil(Math.min(layoutWidth, layoutHeight) * share)
        }
        square.x = Math.min(Math.ceil(layoutWidth * origin.x), Math.max(0, layoutWidth - square.width))
        square.y = Math.min(Math.ceil(layoutHeight * origin.y), Math.max(0, layoutHeight - square.height))
        open()
    }

    function apply() {
        applyCustomLayout(Qt.point(square.x / layoutWidth, square.y / layoutHeight))
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 808
    padding: 0
    modal: true
    closePolicy: Popup.NoAutoClose

    // The main window's content layout, which the dim background covers.
    readonly property Item contentLayout: typeof mainiLayout !== "undefined" ? mainiLayout
                                        : typeof mainColumn !== "undefined" ? mainColumn : null

    Overlay.modal: Item {
        Rectangle {
            anchors.centerIn: parent
            width: dialog.contentLayout ? dialog.contentLayout.width : parent.width
            height: dialog.contentLayout ? dialog.contentLayout.height : parent.height
            radius: 4
            color: "#99000000"
        }
    }

    background: Rectangle {
        radius: 10
        color: NaroTheme.backgroundColor
        border.width: 1
        border.color: NaroTheme.borderColor
    }

    contentItem: Column {
        width: dialog.width

        Item {
            width: parent.width
            height: 60
            MacSystemBtns {
                visible: dialog.isMacOS
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                onCloseClicked: dialog.close()
            }
            NaroText {
                x: dialog.isMacOS ? (parent.width - width) / 2 : 20
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Custom layout")
                color: NaroTheme.textColor
                font.pixelSize: 16
            }
            NaroFontText {
                objectName: "customLayoutClose"
                visible: !dialog.isMacOS
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue617"
                font.pixelSize: 16
                color: closeMouse.containsMouse ? NaroTheme.textColor
                     : NaroTheme.currentTheme === 1 ? "#80000000" : NaroTheme.textAltMediumColor
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    anchors.margins: -4
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.close()
                }
            }
        }

        Item {
            width: parent.width
            height: 432
            Rectangle {
                id: frame
                anchors.centerIn: parent
                width: 768
                height: 432
                radius: 8
                color: "#FF1E252E"
                clip: true

                NaroImageMask {
                    anchors.centerIn: parent
                    width: dialog.layoutWidth
                    height: dialog.layoutHeight
                    radius: 8
                    asynchronous: false
                    cache: false
                    source: dialog.previewBgSource
                }
                Item {
                    id: layoutArea
                    objectName: "customLayoutArea"
                    anchors.centerIn: parent
                    width: dialog.layoutWidth
                    height: dialog.layoutHeight

                    Image {
                        id: square
                        objectName: "customLayoutSquare"
                        fillMode: Image.PreserveAspectFit
                        cache: false
                        source: dialog.cameraBlockSource
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.SizeAllCursor
                            drag.target: square
                            drag.axis: Drag.XAndYAxis
                            drag.threshold: 0
                            drag.minimumX: 0
                            drag.minimumY: 0
                            drag.maximumX: Math.max(0, dialog.layoutWidth - square.width)
                            drag.maximumY: Math.max(0, dialog.layoutHeight - square.height)
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 20 }
        Item {
            width: parent.width
            height: 32
            GradientButton {
                id: applyButton
                objectName: "customLayoutApply"
                anchors.right: parent.right
                anchors.rightMargin: 20
                height: 32
                text: qsTr("Apply")
                width: Math.max(100, applyMetrics.advanceWidth + 40)
                TextMetrics {
                    id: applyMetrics
                    font: applyButton.font
                    text: applyButton.text
                }
                onClicked: dialog.apply()
            }
        }
        Item { width: 1; height: 16 }
    }
}
