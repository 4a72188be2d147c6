import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI
import velrecorder_core

// Darkens the area about to be recorded and counts the set seconds down, one per second, with
// a button to cancel. Reports once: countdownfinish(true) 50 ms after the last number,
// countdownfinish(false) as soon as the user cancels.
NaroWindow {
    id: countdown
    objectName: "recordStartCountdown"

    property int totalCountdown: 3
    property int currentCountdown: 3
    property bool __finished: false

    signal countdownfinish(var bstart)

    // rect: the area to be recorded, in logical coordinates of the virtual desktop.
    function showRecordRect(rect) {
        countdown.x = rect.x
        countdown.y = rect.y
        countdown.width = rect.width
        countdown.height = rect.height
    }

    function cancel() {
        if (__finished)
            return
        secondTimer.stop()
        countAnimation.stop()
        __finish(false)
    }

    function __finish(bstart) {
        if (__finished)
            return
        __finished = true
        currentCountdown = 0
        if (Qt.platform.os === "osx") {
            content.visible = false
            countdown.opacity = 0
            countdown.visible = false
        }
        Qt.callLater(function () {
            if (bstart) {
                finishTimer.restart()
            } else {
                finishTimer.stop()
                countdown.countdownfinish(false)
            }
        })
    }

    width: 600
    height: 350
    title: "RecordStartCountdown"
    backgroundVisible: false
    flags: Qt.platform.os === "osx"
           ? (Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint)
           : (Qt.Tool | Qt.WindowStaysOnTopHint | Qt.FramelessWindowHint)

    onCountdownfinish: {
        secondTimer.stop()
        countAnimation.stop()
    }

    Component.onCompleted: {
        countdown.opacity = 1
        totalCountdown = gNaroSettings.recordingCountdown
        currentCountdown = totalCountdown
        if (totalCountdown > 0) {
            countAnimation.restart()
            secondTimer.start()
        } else {
            __finish(true)
        }
    }

    ExcludeFromCapture { objectName: "countdownExclusion" }

    Timer {
        id: finishTimer
        interval: 50
        repeat: false
        onTriggered: countdown.countdownfinish(true)
    }

    // The count keeps to the clock; the animations may advance with the frames drawn, which on
    // a busy machine come slowly (counted by them, three seconds once took over fifteen).
    Timer {
        id: secondTimer
        interval: 1000
        repeat: true
        onTriggered: {
            if (countdown.currentCountdown > 1) {
                countdown.currentCountdown = countdown.currentCountdown - 1
                countAnimation.restart()
            } else {
                stop()
                countdown.__finish(true)
            }
        }
    }

    // How one number comes and goes; only the look.
    SequentialAnimation {
        id: countAnimation

        NumberAnimation {
            target: numberText
            property: "font.pixelSize"
            from: 1
            to: 100
            duration: 200
            easing.type: Easing.InExpo
        }
        PauseAnimation { duration: 500 }
        NumberAnimation {
            target: numberText
            property: "font.pixelSize"
            from: 100
            to: 0
            duration: 300
            easing.type: Easing.OutQuart
        }
    }

    Item {
        id: content
        objectName: "countdownContent"
        anchors.fill: parent
        visible: countdown.currentCountdown > 0

        Rectangle {
            anchors.fill: parent
            color: "#80000000"
        }

        Column {
            anchors.centerIn: parent
            spacing: 40

            Rectangle {
                width: 200
                height: 200
                radius: 100
                anchors.horizontalCenter: parent.horizontalCenter
                color: NaroTheme.blueColor

                Text {
                    id: numberText
                    objectName: "countdownNumber"
                    anchors.fill: parent
                    anchors.bottomMargin: 6
                    text: countdown.currentCountdown
                    color: "#FFFFFF"
                    font.family: NaroTheme.currentFontFamily
                    font.bold: true
                    font.pixelSize: 100
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            NaroButton {
                objectName: "cancelCountdownButton"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 36
                radius: 8
                text: qsTranslate("QObject", "Cancel recording")
                font.pixelSize: 16
                onClicked: countdown.cancel()
            }

            NaroLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 39
                radius: 8
                leftPadding: 36
                rightPadding: 12
                backgroundColor: NaroTheme.backgroundHighColor
                text: qsTranslate("QObject", "Mouse clicks automatically create a zoom effect during recording.")
                font.pixelSize: 15
                font.weight: Font.Medium

                NaroImage {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    source: "qrc:/images/icons/icon-tips.png"
                }
            }
        }
    }
}
