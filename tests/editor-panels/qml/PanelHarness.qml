import QtQuick
import QtQuick.Layouts
import Toou2D 1.0
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "qrc:/qml/RightPanel"
import "qrc:/qml/Timeline"

// The editor window's parts that the right panel reaches by name: the main window, its editing
// metadata, its content layout, the preview and the timeline — a stand-in, or with
// `realTimeline` the editor's own timeline panel below the preview.
Rectangle {
    id: mainWindow

    property alias globalEditMetadata: globalEditMetadata
    readonly property Item panel: rightPanel.item
    property alias timeline: fakeTimeline
    property bool realTimeline: false
    // The timeline the panel's pages call.
    readonly property Item timelinePanel: realTimeline ? realTimelineLoader.item : fakeTimeline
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
        fakeTimeline.editMetadata = globalEditMetadata
        realTimelineLoader.active = realTimeline
        rightPanel.active = true
    }

    RowLayout {
        id: mainiLayout
        anchors.fill: parent
        anchors.margins: 10
        anchors.bottomMargin: realTimelineLoader.active ? realTimelineLoader.height + 20 : 10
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
        id: fakeTimeline
        onTrackItemClicked: (trackId, item, canDelete) => rightPanel.item.setTrackSettingPage(trackId, item, canDelete)
        onTrackItemRemoved: (trackId, index) => rightPanel.item.trackItemRemoved(trackId, index)
    }

    Loader {
        id: realTimelineLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        height: 106 + 56 + 56
        active: false
        sourceComponent: TimelinePanel {
            objectName: "timelinePanel"
            Component.onCompleted: initTimeline()
            onTrackItemClicked: (trackId, item, canDelete) => rightPanel.item.setTrackSettingPage(trackId, item, canDelete)
            onTrackItemRemoved: (trackId, index) => rightPanel.item.trackItemRemoved(trackId, index)
        }
    }
}
