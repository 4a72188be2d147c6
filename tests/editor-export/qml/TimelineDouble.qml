import QtQuick

// The timeline panel's surface that the centre tool bar drives.
Item {
    property real zoomLevel: 0
    property string editMode: "select"
    property real currentPosition: 0
    property real previewTotalDuration: 0
    property int zoomItemCount: 0
    property int cameraItemCount: 0
    property bool showZoomTrack: true
    property bool showCameraTrack: true

    function visibleTrackCount() { return 1 + (showZoomTrack ? 1 : 0) + (showCameraTrack ? 1 : 0) }
    function formatTime(ms) {
        const s = Math.floor(ms / 1000)
        const m = Math.floor(s / 60)
        const pad = v => (v < 10 ? "0" : "") + v
        return m > 0 ? pad(m) + ":" + pad(s % 60) : "00:" + pad(s % 60)
    }
}
