import QtQuick
import QtQuick.Layouts
import Toou2D 1.0
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "qrc:/qml/RightPanel"

// The editor window's parts that the right panel reaches by id: the main window, its editing
// metadata, its content layout, the preview and the timeline (a stand-in).
Rectangle {
    id: mainWindow

    property alias globalEditMetadata: globalEditMetadata
    readonly property Item panel: rightPanel.item
    property alias timeline: timelinePanel
    property alias preview: previewOutput
    property int pausedForDialog: 0

    function closePanel() {
        rightPanel.active = false
    }

    function pauseVideoForDialog() {
        ++pausedForDialog
        if (!OrvaneEditor.pause)
            OrvaneEditor.togglePause()
    }

    color: NaroTheme.backgroundColor

    T2DWorld {
        appStartupTheme: "Light"
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        mouseAreaCursorShape: Qt.PointingHandCursor
    }
    FontLoader { source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }

    EditMetadata {
        id: globalEditMetadata
    }

    // As the main window does: the panel comes after the editing state is bound.
    Component.onCompleted: {
        globalEditMetadata.init(OrvaneEditor)
        timelinePanel.editMetadata = globalEditMetadata
        rightPanel.active = true
    }

    RowLayout {
        id: mainiLayout
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: NaroTheme.backgroundHighColor
            PreviewOutput {
                id: previewOutput
                objectName: "previewOutput"
                anchors.fill: parent
                anchors.margins: 10
                orvaneEditor: OrvaneEditor
                outputType: PreviewOutput.OutputType_Playback
                fillMode: PreviewOutput.PreserveAspectFit
            }
        }
        Loader {
            id: rightPanel
            Layout.preferredWidth: 360
            Layout.fillHeight: true
            active: false
            sourceComponent: RightPanel {}
        }
    }

    FakeTimeline {
        id: timelinePanel
        onTrackItemClicked: (trackId, item, canDelete) => rightPanel.item.setTrackSettingPage(trackId, item, canDelete)
        onTrackItemRemoved: (trackId, index) => rightPanel.item.trackItemRemoved(trackId, index)
    }
}
