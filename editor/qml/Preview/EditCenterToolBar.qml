import QtQuick
import QtQuick.Controls.Basic
import VelRecorderUtilsUI
import OrvaneEditor 1.0

// Between the preview row and the timeline: which optional tracks show, playback with the
// current and total time, the output aspect ratio, crop and the split tool; on the right undo,
// redo and the timeline's zoom. Every control stays inert without a timeline panel.
Item {
    id: toolBar

    property var timelinePanel: null
    property int rightPanelToolWidth: 200
    property alias autoZoomChecked: autoZoomItem.checked
    property alias cameraLayoutChecked: cameraLayoutItem.checked
    property var cropVideoDialog: null
    property alias ratioMenu: ratioMenu
    property alias trackMenu: trackMenu

    // The crop dialog's place in the editor's resources; absent, the crop button shows nothing.
    readonly property url cropDialogUrl: "qrc:/qml/Crop/CropVideoDialog.qml"
    readonly property var ratioTexts: ["Original size", "16 : 9 (YouTube)", "9 : 16 (YouTube Shorts)",
        "4 : 3 (LinkedIn)", "3 : 4(Instagram)", "1 : 1 (Ins X)", "4 : 5 (Facebook)"]

    // The panel with the surface the bar drives; anything less counts as none.
    readonly property bool hasTimeline: timelinePanel !== null && timelinePanel !== undefined
                                        && typeof timelinePanel.formatTime === "function"
    readonly property real zoomLevel: hasTimeline ? timelinePanel.zoomLevel : 0

    function timeText(ms) {
        return hasTimeline ? timelinePanel.formatTime(ms) : "00:00:00"
    }

    // The change is applied first, then recorded; choosing the current ratio records nothing.
    function chooseRatio(index) {
        const oldType = globalEditMetadata.canvasRatioType
        const newType = index + 1
        if (oldType !== newType) {
            globalEditMetadata.canvasRatioType = newType
            UndoManager.pushPropertyChange(globalEditMetadata, "canvasRatioType", oldType, newType)
        }
        ratioMenu.close()
    }

    function openCrop() {
        if (!cropVideoDialog) {
            const component = Qt.createComponent(cropDialogUrl)
            if (component.status !== Component.Ready) {
                console.warn("[EditCenterToolBar] crop dialog:", component.errorString())
                return
            }
            cropVideoDialog = component.createObject(toolBar, {
                width: mainWindow.width - 4,
                height: mainWindow.height - 4
            })
        }
        if (cropVideoDialog) {
            mainWindow.pauseVideoForDialog()
            cropVideoDialog.openDialog()
        }
    }

    function toggleSplit() {
        if (hasTimeline)
            timelinePanel.editMode = timelinePanel.editMode === "cut" ? "select" : "cut"
    }

    function zoomBy(step) {
        if (hasTimeline)
            timelinePanel.zoomLevel = Math.max(0, Math.min(100, timelinePanel.zoomLevel + step))
    }

    Item {
        id: leftGroup
        anchors.left: parent.left
        anchors.right: rightGroup.left
        height: parent.height

        NaroButton {
            id: trackButton
            objectName: "trackVisibilityButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            font.bold: true
            rightPadding: 24
            text: (toolBar.hasTimeline ? toolBar.timelinePanel.visibleTrackCount() : 2) + " visible timelines"
            onClicked: {
                if (trackMenu.visible)
                    trackMenu.close()
                else
                    trackMenu.popup(trackButton, 0, -trackMenu.implicitHeight - 5)
            }
            NaroFontText {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue607"
                font.pixelSize: 16
                rotation: trackMenu.visible ? 180 : 0
            }
        }
        NaroMenu {
            id: trackMenu
            objectName: "trackVisibilityMenu"
            NaroMenuItem {
                id: autoZoomItem
                objectName: "autoZoomItem"
                text: "Auto Zoom"
                checkable: true
                checked: true
                enabled: toolBar.hasTimeline && toolBar.timelinePanel.zoomItemCount === 0
            }
            NaroMenuItem {
                id: cameraLayoutItem
                objectName: "cameraLayoutItem"
                text: "Camera Layout"
                checkable: true
                checked: true
                enabled: toolBar.hasTimeline && globalEditMetadata.cameraValid
                         && toolBar.timelinePanel.cameraItemCount === 0
            }
        }

        Rectangle {
            id: timeSeparator
            anchors.centerIn: parent
            width: 1
            height: 16
            // Half the text colour, as the total time beside it: readable on both palettes.
            color: NaroTheme.textHighColor
            opacity: 0.5
        }
        NaroText {
            id: currentTime
            objectName: "currentTimeText"
            anchors.right: timeSeparator.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideNone
            text: toolBar.timeText(toolBar.hasTimeline ? toolBar.timelinePanel.currentPosition : 0)
            font.pixelSize: 14
            font.weight: Font.Medium
            color: NaroTheme.textHighColor
        }
        NaroFontButton {
            id: playButton
            objectName: "playButton"
            anchors.right: currentTime.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            fontText: OrvaneEditor.pause ? "\ue621" : "\ue622"
            fontSize: 26
            addMargins: false
            iconBackgourndSize: 24
            radius: 20
            scale: hovered ? 1.2 : 1.0
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            onClicked: OrvaneEditor.togglePause()
            NaroToolTip {
                text: OrvaneEditor.pause ? qsTranslate("QObject", "Play") : qsTranslate("QObject", "Pause")
                visible: playButton.hovered
            }
        }
        NaroText {
            objectName: "totalTimeText"
            anchors.left: timeSeparator.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            elide: Text.ElideNone
            text: toolBar.timeText(toolBar.hasTimeline ? toolBar.timelinePanel.previewTotalDuration : 0)
            font.pixelSize: 14
            font.weight: Font.Medium
            color: NaroTheme.textHighColor
            opacity: 0.5
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            layoutDirection: Qt.RightToLeft

            IconTipButton {
                objectName: "splitButton"
                fontText: "\ue625"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTranslate("QObject", "Split Clip")
                checkable: false
                checked: toolBar.hasTimeline && toolBar.timelinePanel.editMode === "cut"
                onClicked: toolBar.toggleSplit()
            }
            IconTipButton {
                objectName: "cropButton"
                fontText: "\ue624"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTranslate("QObject", "Crop")
                onClicked: toolBar.openCrop()
            }
            IconTipButton {
                id: ratioButton
                objectName: "ratioButton"
                fontText: "\ue623"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTranslate("QObject", "Output Aspect Ratio")
                toolTipValid: !ratioMenu.visible
                onClicked: ratioMenu.popup(ratioButton, ratioButton.width - ratioMenu.implicitWidth,
                                           -ratioMenu.implicitHeight - 4)
                NaroMenu {
                    id: ratioMenu
                    objectName: "ratioMenu"
                    Repeater {
                        model: toolBar.ratioTexts
                        delegate: NaroMenuItem {
                            required property int index
                            required property string modelData
                            objectName: "ratioItem" + index
                            text: modelData
                            checkable: false
                            leftCheckedIconVisible: true
                            customChecked: globalEditMetadata.canvasRatioType === index + 1
                            onClicked: toolBar.chooseRatio(index)
                        }
                    }
                }
            }
        }
    }

    Row {
        id: rightGroup
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: toolBar.rightPanelToolWidth - 10
        layoutDirection: Qt.RightToLeft
        spacing: 4

        IconTipButton {
            objectName: "zoomInButton"
            anchors.verticalCenter: parent.verticalCenter
            fontText: "\ue626"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTranslate("QObject", "Zoom In")
            enabled: toolBar.hasTimeline && toolBar.zoomLevel < 100
            onClicked: toolBar.zoomBy(5)
        }
        NaroSlider {
            id: zoomSlider
            objectName: "zoomSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            from: 0
            to: 100
            stepSize: 4
            snapMode: Slider.NoSnap
            enabled: toolBar.hasTimeline
            value: toolBar.zoomLevel
            onMoved: if (toolBar.hasTimeline && value !== toolBar.timelinePanel.zoomLevel)
                         toolBar.timelinePanel.zoomLevel = value
        }
        IconTipButton {
            objectName: "zoomOutButton"
            anchors.verticalCenter: parent.verticalCenter
            fontText: "\ue627"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTranslate("QObject", "Zoom Out")
            enabled: toolBar.hasTimeline && toolBar.zoomLevel > 0
            onClicked: toolBar.zoomBy(-5)
        }
        Item { width: 20; height: 1 }
        IconTipButton {
            objectName: "redoButton"
            anchors.verticalCenter: parent.verticalCenter
            fontText: "\ue629"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTranslate("QObject", "Redo")
            enabled: UndoManager.canRedo
            onClicked: UndoManager.redo()
        }
        IconTipButton {
            objectName: "undoButton"
            anchors.verticalCenter: parent.verticalCenter
            fontText: "\ue628"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTranslate("QObject", "Undo")
            enabled: UndoManager.canUndo
            onClicked: UndoManager.undo()
        }
    }
}
