import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI
import velrecorder_core
import OrvaneEngine 1.0
import "../PickingHolder"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// Floats at the bottom right of a screen while a recording runs: elapsed time, delete, restart,
// pause or resume, and stop. Discarding anything is asked first; a stop for lack of disk space
// is reported. Pause, resume and restart go to the engine from here; stop and delete are the
// recording flow's (signals).
NaroWindow {
    id: bar
    objectName: "recordingBar"

    property bool windowOnTop: typeof debugMode === "undefined" ? true : !debugMode
    property string recordSource: ""
    property rect recordPixRect: Qt.rect(0, 0, 0, 0)
    // The project the engine saved when it stopped for lack of disk space.
    property string diskStopProjectPath: ""
    // The record frame, a window of its own: declared inside the bar it would follow the bar's
    // own transient parent (the home window), which is hidden while recording.
    readonly property var borderWindow: recordBorder
    property var recordBorder: null
    readonly property var messageBox: confirmBox
    // The panel's shadow costs the program's start a good share when it is made with the bar;
    // the root document sets this once the home window's first frame is under way, and a bar
    // shown before that makes it at once.
    property bool shadowPrepared: false

    signal stopRecording()
    signal deleteRecord()
    // A restart that the engine could not start again: nothing records any more.
    signal restartFailed()

    readonly property int __kindRestart: 0
    readonly property int __kindDelete: 1
    readonly property int __kindDiskSpace: 2

    function init() {
    }

    function showBorder() {
        const r = recordPixRect
        if (r.width > 0 && r.height > 0) {
            const target = NaroUtilsFunc.getScreenForPoint(Qt.point(r.x + r.width / 2, r.y + r.height / 2), true)
            if (target)
                recordBorder.setScreen(target)
            recordBorder.setGeometry(r)
            recordBorder.show()
        }
        const own = NaroUtilsFunc.getScreenForPoint(Qt.point(bar.x, bar.y))
        if (own) {
            bar.x = own.virtualX + own.width - bar.width
            bar.y = own.virtualY + own.height - bar.height - 40
        }
    }

    function hideBorder() {
        recordBorder.hide()
    }

    function ask(kind) {
        confirmBox.type = kind
        if (kind === __kindRestart) {
            confirmBox.title = qsTranslate("QObject", "Restart Recording")
            confirmBox.messageText = qsTranslate("QObject", "Are you sure you want to restart the recording? The current recording will be discarded.")
        } else if (kind === __kindDelete) {
            confirmBox.title = qsTranslate("QObject", "Delete Recording")
            confirmBox.messageText = qsTranslate("QObject", "Are you sure you want to delete the recording?")
        } else {
            confirmBox.title = qsTranslate("QObject", "Disk Space Warning")
            confirmBox.messageText = qsTranslate("QObject", "Recording stopped due to low disk space.")
        }
        // The disk-space stop already saved the recording: the box says where it went.
        confirmBox.subMessageText = kind === __kindDiskSpace
                ? qsTranslate("QObject", "What was recorded has been saved and is in the file library.")
                : ""
        confirmBox.cancelButtonVisible = kind !== __kindDiskSpace
        confirmBox.open()
    }

    function __centreBox() {
        const own = NaroUtilsFunc.getScreenForPoint(Qt.point(bar.x, bar.y))
        if (!own)
            return
        confirmBox.x = own.virtualX + (own.width - confirmBox.width) / 2
        confirmBox.y = own.virtualY + (own.height - confirmBox.height) / 2
    }

    function __record(activity) {
        try {
            InfoRecord.recording(activity, bar.recordSource)
        } catch (e) {
            console.warn("[QML] recording event failed:", e)
        }
    }

    function __pauseOrResume() {
        if (OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Recording) {
            __record("Click_PauseRecording")
            OrvaneEngine.pauseRecord()
        } else if (OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Paused) {
            __record("Click_ContinueRecording")
            OrvaneEngine.resumeRecord()
        }
    }

    width: 419 + 20
    height: 96 + 20
    visible: false
    title: "Recording"
    backgroundVisible: false
    // Not the home window's dialog: it stays up while the home window is hidden.
    transientParent: null
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowMaximizeButtonHint | Qt.NoDropShadowWindowHint
           | (windowOnTop ? Qt.WindowStaysOnTopHint : 0)

    ExcludeFromCapture { objectName: "recordingBarExclusion" }

    NaroBlurBackground {
        id: panel
        objectName: "recordingBarPanel"
        anchors.fill: parent
        anchors.bottomMargin: 20
        color: NaroTheme.backgroundHighColor
        radius: 20
        layer.enabled: NaroTheme.layerEnable && (bar.shadowPrepared || bar.visible)
        layer.effect: NaroGlow {}

        SystemMoveMouseArea {
            anchors.fill: parent
            hoverEnabled: true
            dragTarget: bar
        }

        Row {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 16

            IconTipButton {
                objectName: "deleteRecordButton"
                anchors.verticalCenter: parent.verticalCenter
                fontText: "\ue615"
                fontSize: 40
                radius: 12
                addMargins: false
                toolTipText: qsTranslate("QObject", "Delete Recording")
                onClicked: {
                    bar.__record("Click_DeleteRecording")
                    bar.ask(bar.__kindDelete)
                }
            }
            IconTipButton {
                objectName: "restartRecordButton"
                anchors.verticalCenter: parent.verticalCenter
                fontText: "\ue616"
                fontSize: 40
                radius: 12
                addMargins: false
                toolTipText: qsTranslate("QObject", "Restart Record")
                onClicked: {
                    bar.__record("Click_ReRecording")
                    bar.ask(bar.__kindRestart)
                }
            }
            IconTipButton {
                objectName: "pauseRecordButton"
                readonly property bool recording: OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Recording
                anchors.verticalCenter: parent.verticalCenter
                fontText: recording ? "\ue619" : "\ue618"
                fontSize: 40
                radius: 12
                addMargins: false
                toolTipText: recording ? qsTranslate("QObject", "Pause") : qsTranslate("QObject", "Resume")
                onClicked: bar.__pauseOrResume()
            }
            Rectangle {
                width: 1 + 4
                height: 42
                anchors.verticalCenter: parent.verticalCenter
                color: "transparent"
                Rectangle {
                    x: 4
                    width: 1
                    height: parent.height
                    color: NaroTheme.splitLineColor
                }
            }
            Item {
                width: 4 + durationText.implicitWidth
                height: parent.height
                NaroText {
                    id: durationText
                    objectName: "recordDurationText"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 18
                    text: OrvaneEngine.recordDurationString
                    font.bold: true
                    font.pixelSize: 17
                    elide: Text.ElideNone

                    Rectangle {
                        x: 2
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: NaroTheme.redColor
                    }
                }
            }
            MouseArea {
                id: stopArea
                objectName: "stopRecordButton"
                width: 56 + 4
                height: 56
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    bar.__record("Click_StopRecording")
                    bar.stopRecording()
                }

                NaroImage {
                    property int side: stopArea.containsMouse ? 60 : 56
                    x: 4 + (56 - side) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: side
                    height: side
                    sourceSize: Qt.size(112, 112)
                    source: "qrc:/images/icons/recordStop.png"
                    Behavior on side { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                }
                NaroToolTip {
                    text: qsTranslate("QObject", "Stop")
                    visible: stopArea.containsMouse
                }
            }
        }
    }

    Component {
        id: borderComponent
        BorderFullWindow {
            objectName: "recordBorderWindow"
            visible: false
        }
    }

    Component.onCompleted: recordBorder = borderComponent.createObject(null)
    Component.onDestruction: {
        if (recordBorder)
            recordBorder.destroy()
    }

    NaroMessageBox {
        id: confirmBox
        objectName: "recordingBarMessageBox"
        property int type: 0
        visible: false
        transientParent: null
        flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint

        onVisibleChanged: if (visible) bar.__centreBox()

        onAccepted: {
            if (type === bar.__kindRestart) {
                InfoRecord.resultReRecording("Delete")
                OrvaneEngine.restartRecord()
                if (OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Idle)
                    bar.restartFailed()
            } else if (type === bar.__kindDelete) {
                InfoRecord.resultDeleteRecording("Delete")
                bar.deleteRecord()
            } else {
                console.log("Disk space warning acknowledged")
                bar.stopRecording()
            }
        }
        onRejected: {
            if (type === bar.__kindRestart)
                InfoRecord.resultReRecording("Cancel")
            else if (type === bar.__kindDelete)
                InfoRecord.resultDeleteRecording("Cancel")
        }
    }

    Connections {
        target: OrvaneEngine
        function onRecordStoppedDueToDiskSpace(availableMB, metadataPath) {
            console.log("[QML] recording stopped for disk space, free MB:", availableMB, "project:", metadataPath)
            bar.diskStopProjectPath = metadataPath
            InfoRecord.infoDiskFull("Recording")
            bar.ask(bar.__kindDiskSpace)
        }
    }
}
