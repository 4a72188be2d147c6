import QtQuick
import VelRecorderUtilsUI 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The own-picture area: click to pick a file, or drop one; a picture over the size limit shows
// a tip for three seconds.
Rectangle {
    id: area

    property bool isShowFileInvalidTips: false
    readonly property bool hoverLook: mouse.containsMouse || drop.containsDrag

    signal picked(string path)
    signal dropped(var urls)

    function showTip() {
        isShowFileInvalidTips = true
        tipTimer.restart()
    }

    height: 100
    radius: 8
    color: NaroTheme.aideLowColor

    Image {
        anchors.fill: parent
        visible: area.hoverLook
        source: "qrc:/images/background/img-upload-hover.png"
    }

    Column {
        anchors.centerIn: parent
        spacing: 0
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 24
            height: 24
            source: area.hoverLook ? "qrc:/images/background/icon_upload_pic_hov.png"
                                   : "qrc:/images/background/icon_upload_pic.png"
        }
        Item { width: 1; height: 8 }
        NaroText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTranslate("AreaSettingPanel", "Click to select, drop image")
            font.pixelSize: 13
            color: area.hoverLook ? "#FF3B76FF" : "#FF4D586B"
        }
        Item { width: 1; height: 6 }
        NaroText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTranslate("AreaSettingPanel", "Supports jpg, png, jpeg formats.")
            font.pixelSize: 12
            color: area.hoverLook ? "#FF3B76FF" : "#FF4D586B"
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            area.isShowFileInvalidTips = false
            InfoEdit.clickUploadPhoto()
            fileDialog.showDialog("")
        }
    }

    DropArea {
        id: drop
        anchors.fill: parent
        onDropped: event => {
            if (event.hasUrls)
                area.dropped(event.urls)
        }
    }

    SelectFileDialog {
        id: fileDialog
        isSelectMultiple: false
        nameFilters: [qsTranslate("AreaSettingPanel", "Images") + " " + NaroUtilsFunc.getFileBgImageSuffix()]
        onSelectFilesPath: paths => {
            if (paths && paths.length > 0)
                area.picked(paths[0])
        }
    }

    Rectangle {
        id: tip
        objectName: "fileSizeTip"
        anchors.centerIn: parent
        visible: area.isShowFileInvalidTips
        width: tipRow.implicitWidth + 20
        height: tipRow.implicitHeight + 16
        radius: 8
        color: "#4e4228"
        border.width: 1
        border.color: "#71551f"
        Row {
            id: tipRow
            anchors.centerIn: parent
            spacing: 6
            Image {
                width: 16
                height: 16
                source: "qrc:/images/background/icon-tips.png"
            }
            NaroText {
                width: Math.min(217, implicitWidth)
                wrapMode: Text.WrapAnywhere
                text: qsTranslate("AreaSettingPanel", "Maximum supported file size is 10MB.")
                color: "#FFFFA600"
                font.pixelSize: 12
            }
        }
    }

    Timer {
        id: tipTimer
        interval: 3000
        onTriggered: area.isShowFileInvalidTips = false
    }
}
