import QtQuick
import VelRecorderUtilsUI

// The ruler above the tracks: minute blocks whose ticks exist only at and next to the view.
Item {
    id: root

    required property var timelinePanel
    property real contentX: 0

    readonly property real _pps: timelinePanel ? timelinePanel.pixelsPerSecond : 20
    readonly property int minuteCount: timelinePanel ? Math.ceil(timelinePanel.previewTotalDuration / 1000 / 60) : 0
    readonly property real minutePixelWidth: timelinePanel ? _pps * 60 : 1200
    readonly property real secondsPerTick: calcSecondsPerTick(minutePixelWidth)
    readonly property int ticksPerMinute: Math.round(60 / secondsPerTick)
    readonly property real tickPixelWidth: minutePixelWidth / ticksPerMinute
    readonly property real _totalSeconds: timelinePanel ? timelinePanel.previewTotalDuration / 1000 : 0

    function calcSecondsPerTick(mWidth) {
        const candidates = [[0.5, 140], [1, 110], [2.5, 95], [5, 90], [10, 70], [30, 30], [60, 25]]
        for (let i = 0; i < candidates.length; ++i) {
            if (mWidth / (60 / candidates[i][0]) >= candidates[i][1])
                return candidates[i][0]
        }
        return 60
    }

    function formatTime(seconds) {
        const minutes = Math.floor(seconds / 60)
        const secs = Math.floor(seconds % 60)
        return (minutes < 10 ? "0" : "") + minutes + ":" + (secs < 10 ? "0" : "") + secs
    }

    // Whether minute block i carries ticks: it meets the view widened by one minute each side.
    function blockInRange(i) {
        const w = minutePixelWidth
        return (i + 1) * w >= contentX - w && i * w <= contentX + width + w
    }

    // Reaches into the panel's side margins so the labels of the first and last ticks, centred
    // on their lines, are not cut in half.
    Flickable {
        id: scaleFlick
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 5
        anchors.leftMargin: -10
        anchors.rightMargin: -10
        interactive: false
        clip: true
        leftMargin: 10
        rightMargin: 10
        contentWidth: root.minuteCount * root.minutePixelWidth
        contentHeight: height
        contentX: root.contentX - 10

        Repeater {
            id: minuteRepeater
            objectName: "minuteRepeater"
            model: root.minuteCount
            delegate: Item {
                id: block
                required property int index
                readonly property bool inRange: root.blockInRange(index)
                x: index * root.minutePixelWidth
                width: root.minutePixelWidth
                height: 20
                Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

                Repeater {
                    model: block.inRange ? root.ticksPerMinute : 0
                    delegate: Item {
                        id: tick
                        objectName: "timeScaleTick"
                        required property int index
                        readonly property real seconds: 60 * block.index + index * root.secondsPerTick
                        readonly property bool labelled: Math.abs(seconds - Math.round(seconds)) < 0.01
                        visible: seconds <= root._totalSeconds
                        x: index * root.tickPixelWidth
                        width: root.tickPixelWidth
                        height: 20
                        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

                        NaroText {
                            visible: tick.labelled
                            text: tick.seconds === 0 ? "0" : root.formatTime(tick.seconds)
                            font.pixelSize: 12
                            font.bold: true
                            color: NaroTheme.contrastAltLowColor
                            height: 12
                            x: -width / 2
                            verticalAlignment: Text.AlignTop
                        }
                        Rectangle {
                            x: 0
                            y: 18
                            width: 1
                            height: tick.labelled ? 20 : 5
                            color: NaroTheme.contrastAltLowColor
                        }
                    }
                }
            }
        }
    }
}
