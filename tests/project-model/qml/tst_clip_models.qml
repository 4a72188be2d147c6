import QtQuick
import QtTest

TestCase {
    id: root
    name: "ClipModelsFromQml"
    when: windowShown
    width: 400
    height: 300

    Repeater {
        id: slices
        model: videoClips
        delegate: Item {
            readonly property string clipId: elementId
            readonly property var start: startTime
            readonly property var end: endTime
            readonly property real clipSpeed: speed
            function writeSpeed(value) { model.speed = value }
            function writeId(value) { model.elementId = value }
        }
    }

    Repeater {
        id: zooms
        model: zoomEvents
        delegate: Item {
            readonly property string eventId: elementId
            readonly property var start: startTime
            readonly property var end: endTime
            readonly property real factor: zooms
            readonly property bool active: isActive
            function writeActive(value) { model.isActive = value }
        }
    }

    Repeater {
        id: cameras
        model: cameraClips
        delegate: Item {
            readonly property string clipId: elementId
            readonly property int percent: size
            readonly property int corner: roundCorner
            readonly property bool mirrored: mirror
            readonly property int placement: posType
            readonly property point corner2: position
            readonly property bool active: isActive
            function writePosition(p) { model.position = p }
            function writeSize(v) { model.size = v }
        }
    }

    SignalSpy { id: speedSpy; target: videoClips; signalName: "clipSpeedChanged" }
    SignalSpy { id: countSpy; target: videoClips; signalName: "countChanged" }

    function test_1_rolesByName() {
        compare(slices.count, 2)
        compare(slices.itemAt(0).clipId, "slice_a")
        compare(slices.itemAt(1).start, 4000)
        compare(slices.itemAt(1).end, 9000)
        compare(slices.itemAt(1).clipSpeed, 1.5)

        compare(zooms.count, 1)
        verify(/^zoom_\d{14}_\d{5}$/.test(zooms.itemAt(0).eventId))
        compare(zooms.itemAt(0).start, 1000)
        compare(zooms.itemAt(0).end, 2500)
        compare(zooms.itemAt(0).factor, 2)
        compare(zooms.itemAt(0).active, true)

        compare(cameras.count, 1)
        compare(cameras.itemAt(0).clipId, "cam_a")
        compare(cameras.itemAt(0).percent, 30)
        compare(cameras.itemAt(0).placement, 8)
        fuzzyCompare(cameras.itemAt(0).corner2.x, 0.7, 1e-6)
        compare(cameras.itemAt(0).active, true)
    }

    function test_2_delegateWrites() {
        speedSpy.clear()
        slices.itemAt(1).writeSpeed(2)
        compare(slices.itemAt(1).clipSpeed, 2)
        compare(videoClips.get(1).speed, 2)
        compare(speedSpy.count, 1)
        compare(speedSpy.signalArguments[0][0], 1)

        // The id is not writable through a delegate.
        slices.itemAt(0).writeId("renamed")
        compare(slices.itemAt(0).clipId, "slice_a")

        zooms.itemAt(0).writeActive(false)
        compare(zooms.itemAt(0).active, false)
        compare(zoomEvents.get(0).isActive, false)

        cameras.itemAt(0).writePosition(Qt.point(0.1, 0.2))
        compare(cameras.itemAt(0).placement, 9)
        fuzzyCompare(cameraClips.get(0).position.y, 0.2, 1e-9)
        cameras.itemAt(0).writeSize(40)
        compare(cameras.itemAt(0).percent, 40)
    }

    function test_3_invokables() {
        countSpy.clear()
        videoClips.insert(0, { elementId: "front", startTime: 10, endTime: 20, speed: 0.5 })
        compare(videoClips.count, 3)
        compare(countSpy.count, 1)
        compare(slices.itemAt(0).clipId, "front")
        compare(slices.itemAt(0).clipSpeed, 0.5)

        videoClips.setProperty(0, "endTime", 1500.6)
        compare(slices.itemAt(0).end, 1501)

        const row = videoClips.get(0)
        compare(row.elementId, "front")
        compare(row.startTime, 10)
        compare(Object.keys(videoClips.get(99)).length, 0)

        videoClips.remove(0)
        compare(videoClips.count, 2)
        compare(slices.itemAt(0).clipId, "slice_a")

        zoomEvents.insert(1, { elementId: "manual", startTime: 3000, endTime: 4000, zooms: 1.5 })
        compare(zooms.count, 2)
        compare(zooms.itemAt(1).factor, 1.5)
        zoomEvents.remove(0, 5)
        compare(zoomEvents.count, 0)

        cameraClips.insert(1, { elementId: "cam_b", posType: 0, size: 20 })
        compare(cameras.count, 2)
        compare(cameras.itemAt(1).placement, 0)
        compare(cameras.itemAt(1).percent, 20)
        compare(cameraClips.get(1).position.x, 0)
    }
}
