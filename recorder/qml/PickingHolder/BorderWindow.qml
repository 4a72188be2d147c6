import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI
import "../PublicUI"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The frame around a chosen window: its icon, name and size, start and cancel.
Window {
    id: borderWindow

    property int lineMarin: 5
    property bool showRecordFrame: true
    property bool showStartButton: true
    property bool enableResize: false
    property var windowDetail: []
    property rect borderRect: Qt.rect(0, 0, 100, 100)

    signal startRecording(var windowDetail)

    function setGeometry(rect, addBorder = 0) {
        console.log("Setting geometry with rect:", rect, " and addBorder:", addBorder)
        const grow = lineMarin + addBorder
        borderRect = Qt.rect(rect.x - grow, rect.y - grow, rect.width + 2 * grow, rect.height + 2 * grow)
        borderWindow.x = borderRect.x
        borderWindow.y = borderRect.y
        borderWindow.width = borderRect.width
        borderWindow.height = borderRect.height
    }

    function setWindowDetail(detail, pixSize) {
        icon.source = detail.windowIcon
        label.text = detail.windowName + "\n" + Math.trunc(pixSize.width) + " x " + Math.trunc(pixSize.height)
        windowDetail = detail
    }

    visible: true
    width: 8
    height: 8
    color: "transparent"
    flags: Qt.platform.os === "osx" ? (Qt.ToolTip | Qt.FramelessWindowHint)
                                    : (Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint)

    onShowStartButtonChanged: {
        if (showStartButton)
            flags = flags & ~Qt.WindowTransparentForInput
        else
            flags = flags | Qt.WindowTransparentForInput
    }

    Rectangle {
        anchors.fill: parent
        visible: borderWindow.showStartButton
        color: "#80000000"

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 40

            NaroImage {
                id: icon
                objectName: "windowIcon"
                width: 32
                height: 32
                anchors.horizontalCenter: parent.horizontalCenter
                visible: source != ""
            }
            NaroText {
                id: label
                objectName: "windowLabel"
                width: parent.width
                visible: text !== ""
                anchors.topMargin: -20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#FFFFFF"
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            StartRecordingButton {
                objectName: "startWindowButton"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    InfoRecord.clickStart("Window")
                    borderWindow.startRecording(borderWindow.windowDetail)
                }
            }
            CancelRecordButton {
                objectName: "cancelWindowButton"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    InfoRecord.exitRecording("Window")
                    borderWindow.close()
                }
            }
        }
    }

    DotMouseRectBorder {
        edges: Qt.TopEdge
        visible: borderWindow.showRecordFrame
        enabledMouse: borderWindow.enableResize
        x: height / 2; y: 0
        width: parent.width - height
    }
    DotMouseRectBorder {
        edges: Qt.BottomEdge
        visible: borderWindow.showRecordFrame
        enabledMouse: borderWindow.enableResize
        x: height / 2; y: parent.height - height
        width: parent.width - height
    }
    DotMouseRectBorder {
        edges: Qt.LeftEdge
        visible: borderWindow.showRecordFrame
        enabledMouse: borderWindow.enableResize
        x: 0; y: width / 2
        height: parent.height - width
    }
    DotMouseRectBorder {
        edges: Qt.RightEdge
        visible: borderWindow.showRecordFrame
        enabledMouse: borderWindow.enableResize
        x: parent.width - width; y: width / 2
        height: parent.height - width
    }
}
