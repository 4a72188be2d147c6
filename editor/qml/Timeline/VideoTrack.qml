import QtQuick
import VelRecorderUtilsUI

// The recording's clips: source ranges with a speed each, packed back to back.
BaseTrack {
    id: root
    trackId: "video"
    trackColor: NaroTheme.mainColorHigh
    edgeColor: NaroTheme.mainColor
    isRippleMode: true
    canMove: false
    canAddItems: false
    trackIcon: "qrc:/edit/images/icons/icon-video.png"
    implicitHeight: 50
    labelFunction: function(row) {
        return formatDuration(row.endTime - row.startTime) + " " + Number(row.speed > 0 ? row.speed : 1).toFixed(1) + "X"
    }

    function formatDuration(ms) {
        const seconds = Math.floor(ms / 1000)
        const minutes = Math.floor(seconds / 60)
        const rest = seconds % 60
        return minutes + "m" + (rest < 10 ? "0" : "") + rest + "s"
    }

    // A project without clips gets one over the whole recording, saved at once.
    function initTrack() {
        if (editor.initVideoTrack() && typeof globalEditMetadata !== "undefined" && globalEditMetadata)
            globalEditMetadata.saveToJson()
    }
}
