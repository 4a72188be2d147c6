import QtQuick
import VelRecorderUtilsUI
import OrvaneEditor 1.0
import velrecorder_core 1.0

// The composed frame of the open project, letterboxed, with a notice while the preview runs at
// a reduced resolution (dismissed until the next reduction).
Rectangle {
    id: area

    property alias resolutionReducedBanner: resolutionReducedBanner
    property alias previewOutput: previewOutput

    radius: 8
    color: NaroTheme.backgroundHighColor
    clip: true

    PreviewOutput {
        id: previewOutput
        objectName: "previewOutput"
        anchors.fill: parent
        anchors.margins: 2
        visible: projectOpenSuccess
        orvaneEditor: projectOpenSuccess ? OrvaneEditor : null
        outputType: PreviewOutput.OutputType_Playback
        fillMode: PreviewOutput.PreserveAspectFit
    }

    Rectangle {
        id: resolutionReducedBanner
        objectName: "resolutionReducedBanner"
        property bool dismissed: false

        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: Math.min(bannerRow.implicitWidth + 16, area.width - 32)
        height: 36
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: OrvaneEditor.previewResolutionReduced && !dismissed

        Connections {
            target: OrvaneEditor
            function onPreviewResolutionReducedChanged(reduced) {
                if (reduced)
                    resolutionReducedBanner.dismissed = false
            }
        }

        Row {
            id: bannerRow
            x: 8
            width: parent.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            NaroText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, bannerRow.width - bannerClose.width - bannerRow.spacing)
                text: qsTranslate("QObject", "The preview resolution has been intelligently reduced, which will not affect the export clarity.")
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "white"
            }
            Rectangle {
                id: bannerClose
                objectName: "resolutionReducedClose"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 8
                color: Qt.rgba(1, 1, 1, closeArea.containsMouse ? 0.3 : 0.2)
                NaroFontText {
                    anchors.centerIn: parent
                    text: "\ue617"
                    font.pixelSize: 12
                    color: "white"
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: resolutionReducedBanner.dismissed = true
                }
            }
        }
    }
}
