import QtQuick
import QtQuick.Controls
import QtQuick.Window
import VelRecorderUtilsUI 1.0
// The editor's singletons come first: the core module also names a type OrvaneEditor.
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "CropGeometry.js" as Geometry

// Chooses the part of the recorded screen the project uses: a still of the unedited source
// frame at the play head, a crop frame with eight grips, typed sizes in source pixels and ratio
// presets. Apply stores the rectangle as the project's crop, one undo step.
Window {
    id: dialog
    objectName: "cropVideoDialog"

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property bool isMacOS: Qt.platform.os === "osx"

    property int resolutionWidth: 1920
    property int resolutionHeight: 1080
    property url screenshotImage: ""
    // The grab behind `screenshotImage`; its URL lives as long as it does.
    property var __grab: null

    // Set from the grab's orientation: a grab that arrives upside down is drawn mirrored.
    property bool stillMirrored: false

    readonly property alias cropArea: cropArea
    readonly property alias cropFrame: cropRectImage
    readonly property alias popup: popup

    signal stillUpdated()

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: qsTr("Crop Video")
    width: (typeof mainWindow !== "undefined" && mainWindow ? mainWindow.width : 1160) - 4
    height: (typeof mainWindow !== "undefined" && mainWindow ? mainWindow.height : 700) - 4

    function log() {
        console.log.apply(console, ["[CropVideoDialog]"].concat(Array.prototype.slice.call(arguments)))
    }

    function openDialog() {
        const origin = globalEditMetadata.cropOriginSize
        resolutionWidth = origin.width
        resolutionHeight = origin.height
        const area = Geometry.areaSize(resolutionWidth, resolutionHeight)
        originBg.width = area.width
        originBg.height = area.height
        const stored = globalEditMetadata.cropRect
        setFrame(Geometry.frameFromCrop(stored, area.width, area.height, resolutionWidth, resolutionHeight))
        OrvaneEditor.selectCropFrame(typeof timelinePanel !== "undefined" ? timelinePanel.currentPosition : 0)
        stillTimer.restart()
        if (typeof mainWindow !== "undefined" && mainWindow) {
            x = mainWindow.x + Math.round((mainWindow.width - width) / 2)
            y = mainWindow.y + Math.round((mainWindow.height - height) / 2)
        }
        show()
        raise()
        requestActivate()
        popup.open()
    }

    function closeDialog() {
        stillTimer.stop()
        popup.close()
        dialog.close()
    }

    function setFrame(frame) {
        cropRectImage.x = frame.x
        cropRectImage.y = frame.y
        cropRectImage.width = frame.width
        cropRectImage.height = frame.height
    }

    function frame() {
        return Geometry.rect(cropRectImage.x, cropRectImage.y, cropRectImage.width, cropRectImage.height)
    }

    function applyPreset(ratio) {
        setFrame(Geometry.preset(ratio, cropArea.width, cropArea.height))
    }

    // A size typed into a field ("width" or "height", source pixels); `isFinal` when the field
    // is left, which keeps the value within range first.
    function applyTypedSize(axis, text, isFinal) {
        const resolution = axis === "width" ? resolutionWidth : resolutionHeight
        const area = axis === "width" ? cropArea.width : cropArea.height
        let value = parseInt(text)
        if (isFinal)
            value = Geometry.clampTyped(value, resolution)
        else if (!Geometry.typedInRange(value, resolution))
            return
        setFrame(Geometry.withSourceSize(frame(), axis, value, area, resolution))
    }

    // The frame in source pixels, or null when it is not a crop the project may take.
    function sourceCrop() {
        const crop = Geometry.toSource(frame(), cropArea.width, cropArea.height, resolutionWidth, resolutionHeight)
        return Geometry.isValidCrop(crop, resolutionWidth, resolutionHeight) ? crop : null
    }

    function doCrop() {
        const crop = sourceCrop()
        if (!crop) {
            log("refused crop outside the picture or empty:", JSON.stringify(frame()))
            return false
        }
        // A copy: the property's value would follow the change below.
        const current = globalEditMetadata.cropRect
        const stored = Qt.rect(current.x, current.y, current.width, current.height)
        if (!Geometry.sameRect(crop, stored)) {
            const next = Qt.rect(crop.x, crop.y, crop.width, crop.height)
            log("apply crop:", JSON.stringify(crop))
            UndoManager.pushPropertyChange(globalEditMetadata, "cropRect", stored, next)
            globalEditMetadata.cropRect = next
        }
        closeDialog()
        return true
    }

    function grabStill() {
        if (!visible)
            return
        cropPreview.grabToImage(function(result) {
            dialog.__grab = result
            dialog.screenshotImage = result.url
            dialog.stillUpdated()
        })
    }

    Timer {
        id: stillTimer
        interval: 100
        onTriggered: dialog.grabStill()
    }

    // A crop frame that arrives later than the timer still reaches the still.
    Connections {
        target: OrvaneEditor
        enabled: dialog.visible
        ignoreUnknownSignals: true
        function onUpdateCropFrame() { stillTimer.restart() }
    }

    MPopup {
        id: popup
        objectName: "cropPopup"
        width: 808
        height: 628
        modal: true
        closePolicy: Popup.NoAutoClose
        radiusModalBg: 4
        widthModalBg: dialog.width
        heightModalBg: dialog.height

        contentItem: Item {
            // A click on empty space ends any field edit.
            MouseArea {
                anchors.fill: parent
                onClicked: forceActiveFocus()
            }

            Item {
                id: header
                width: parent.width
                height: 60

                MacSystemBtns {
                    visible: dialog.isMacOS
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    isShowMinimizeBtn: false
                    isShowMaximizeBtn: false
                    onCloseClicked: dialog.closeDialog()
                }
                NaroText {
                    x: dialog.isMacOS ? (parent.width - width) / 2 : 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Crop Video")
                    color: NaroTheme.textColor
                    font.pixelSize: NaroTheme.fontSizeSmall
                    font.bold: true
                }
                MText {
                    objectName: "cropCloseButton"
                    visible: !dialog.isMacOS
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue617"
                    font.family: "iconfont"
                    font.pixelSize: 20
                    enableMouse: true
                    normalColor: NaroTheme.textLowColor
                    hoverColor: NaroTheme.textColor
                    onClicked: dialog.closeDialog()
                }
            }

            CropSizeRow {
                id: sizeRow
                anchors.top: header.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: 768
                height: 48
                sourceWidth: Geometry.sourceSize(cropRectImage.width, Math.max(1, cropArea.width), dialog.resolutionWidth)
                sourceHeight: Geometry.sourceSize(cropRectImage.height, Math.max(1, cropArea.height), dialog.resolutionHeight)
                onSizeTyped: (axis, text, isFinal) => dialog.applyTypedSize(axis, text, isFinal)
                onPresetClicked: ratio => dialog.applyPreset(ratio)
            }

            Rectangle {
                id: pictureBox
                objectName: "cropPictureBox"
                anchors.top: sizeRow.bottom
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: Geometry.BoxWidth
                height: Geometry.BoxHeight
                radius: 8
                color: "#FF0B0E12"

                Item {
                    id: originBg
                    objectName: "originBg"
                    anchors.centerIn: parent
                    width: Geometry.BoxWidth
                    height: Geometry.BoxHeight

                    // Drawn underneath the still so it can be grabbed; the still covers it.
                    PreviewOutput {
                        id: cropPreview
                        objectName: "cropPreview"
                        anchors.fill: parent
                        orvaneEditor: OrvaneEditor
                        outputType: PreviewOutput.OutputType_Crop
                        fillMode: PreviewOutput.PreserveAspectFit
                    }

                    MRoundShape {
                        anchors.fill: parent
                        radius: 8
                        contentItem: Component {
                            Item {
                                Image {
                                    id: wholeStill
                                    objectName: "cropStill"
                                    anchors.fill: parent
                                    source: dialog.screenshotImage
                                    transform: Scale {
                                        origin.y: wholeStill.height / 2
                                        yScale: dialog.stillMirrored ? -1 : 1
                                    }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    color: "#80000000"
                                }
                            }
                        }
                    }
                    Item {
                        x: cropRectImage.x
                        y: cropRectImage.y
                        width: cropRectImage.width
                        height: cropRectImage.height
                        clip: true
                        Image {
                            x: -parent.x
                            y: -parent.y
                            width: originBg.width
                            height: originBg.height
                            source: dialog.screenshotImage
                            transform: Scale {
                                origin.y: originBg.height / 2
                                yScale: dialog.stillMirrored ? -1 : 1
                            }
                        }
                    }
                }

                Item {
                    id: cropArea
                    objectName: "cropArea"
                    anchors.fill: originBg

                    CropFrame {
                        id: cropRectImage
                        objectName: "cropRectImage"
                        areaWidth: cropArea.width
                        areaHeight: cropArea.height
                    }
                }
            }

            GradientButton {
                id: applyButton
                objectName: "cropApplyButton"
                anchors.top: pictureBox.bottom
                anchors.topMargin: 20
                anchors.right: parent.right
                anchors.rightMargin: 20
                height: 32
                width: Math.max(implicitContentWidth + 40, 100)
                text: qsTr("Apply")
                onClicked: dialog.doCrop()
            }
        }
    }
}
