import QtQuick
import VelRecorderUtilsUI 1.0
import "SubtitlePageState.js" as PageState

// What the subtitle page shows under the language and model choice before subtitles exist:
// the start button, the progress of the model download or of the generation, and the two
// failure pages with their retry.
Item {
    id: block

    property int pageState: PageState.Ready
    property int progressValue: 0
    property int settingPanelHeight: 600

    signal generateClicked()
    signal retryModelClicked()
    signal retryGenerateClicked()
    signal cancelClicked()

    readonly property bool showsProgress: pageState === PageState.Preparing || pageState === PageState.DownloadFailed
                                          || pageState === PageState.Generating

    implicitHeight: pageState === PageState.GenerateFailed ? failPage.y + failPage.height
                  : showsProgress ? progressPage.y + progressPage.height : readyPage.y + readyPage.height

    function tr(text) { return qsTranslate("SubtitleSettingPanel", text) }

    GradientButton {
        id: readyPage
        objectName: "subtitleGenerateButton"
        y: 24
        width: parent.width
        height: 32
        visible: block.pageState === PageState.Ready
        text: block.tr("Generate")
        onClicked: block.generateClicked()
    }

    Column {
        id: progressPage
        objectName: "subtitleProgressPage"
        y: 24
        width: parent.width
        spacing: 10
        visible: block.showsProgress

        NaroText {
            objectName: "subtitleProgressTitle"
            width: parent.width
            text: block.pageState === PageState.Generating ? block.tr("Generating\u00a0subtitles")
                                                            : block.tr("Download\u00a0process")
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }

        Item {
            width: parent.width
            height: 20

            Rectangle {
                id: track
                anchors.left: parent.left
                anchors.right: tail.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                height: 4
                radius: 2
                color: NaroTheme.currentTheme === 1 ? "#1A000000" : "#1AA1BBFF"
                Rectangle {
                    objectName: "subtitleProgressBar"
                    width: parent.width * block.progressValue / 100
                    height: parent.height
                    radius: 2
                    color: block.pageState === PageState.DownloadFailed ? NaroTheme.redColor : "#FF3B76FF"
                }
            }

            Row {
                id: tail
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                NaroText {
                    objectName: "subtitleProgressText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: block.pageState !== PageState.DownloadFailed
                    text: block.progressValue + "%"
                    color: NaroTheme.textColor
                    font.pixelSize: NaroTheme.fontSizeTiny
                }
                MImage {
                    objectName: "subtitleCancelIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: block.pageState !== PageState.DownloadFailed
                    width: 20
                    height: 20
                    enableMouse: true
                    normalImage: "qrc:/images/subtitle/icon-cancel.png"
                    hoverImage: "qrc:/images/subtitle/icon-cancel-hov.png"
                    onClicked: block.cancelClicked()
                }
                MRectangle {
                    objectName: "subtitleRetryModelButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: block.pageState === PageState.DownloadFailed
                    width: retryText.implicitWidth + 20
                    height: 20
                    radius: 10
                    enableMouse: true
                    normalBgColor: NaroTheme.redColor
                    hoverBgColor: NaroTheme.redColorHigh3
                    onClicked: block.retryModelClicked()
                    NaroText {
                        id: retryText
                        anchors.centerIn: parent
                        text: block.tr("Retry")
                        color: "white"
                        font.pixelSize: NaroTheme.fontSizeMicro
                    }
                }
            }
        }

        NaroText {
            objectName: "subtitleProgressNote"
            width: parent.width
            visible: block.pageState !== PageState.Generating
            text: block.pageState === PageState.DownloadFailed ? block.tr("Download\u00a0failed")
                                                                : block.tr("In preparation...")
            color: block.pageState === PageState.DownloadFailed ? NaroTheme.redColor : NaroTheme.textLowColor
            font.pixelSize: NaroTheme.fontSizeMicro
        }
    }

    Column {
        id: failPage
        objectName: "subtitleFailPage"
        y: 40
        width: parent.width
        visible: block.pageState === PageState.GenerateFailed

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 94
            height: 94
            source: "qrc:/images/subtitle/img-generate-fail.png"
        }
        Item { width: 1; height: 10 }
        NaroText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: block.tr("Subtitle generation failed")
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }
        Item {
            objectName: "subtitleFailGap"
            width: 1
            height: block.settingPanelHeight > 450 ? block.settingPanelHeight - 450 + 32 : 32
        }
        GradientButton {
            objectName: "subtitleRetryGenerateButton"
            width: parent.width
            height: 32
            text: block.tr("Retry")
            onClicked: block.retryGenerateClicked()
        }
    }
}
