import QtQuick
import QtTest
import OrvaneEngine 1.0

TestCase {
    id: test
    name: "Engine"

    SignalSpy {
        id: fpsSpy
        target: OrvaneEngine
        signalName: "recordFpsChanged"
    }

    function callbacks() {
        var log = { calls: [] }
        log.onSuccess = function () { log.calls.push(["success"].concat(Array.prototype.slice.call(arguments))) }
        log.onFailure = function (message) { log.calls.push(["failure", message]) }
        return log
    }

    function test_enumsByName() {
        compare(OrvaneEngine.RecordStatus_Idle, 0)
        compare(OrvaneEngine.RecordStatus_Recording, 1)
        compare(OrvaneEngine.RecordStatus_Paused, 2)
        compare(OrvaneEngine.RecordStatus_Stopped, 3)
        compare(OrvaneEngine.AudioSourceMode_Device, 0)
        compare(OrvaneEngine.AudioSourceMode_App, 1)
        compare(OrvaneEngine.RecordQuality_Best, 0)
        compare(OrvaneEngine.RecordQuality_Low, 3)
        compare(OrvaneEngine.ExportResolution_Original, 0)
        compare(OrvaneEngine.ExportResolution_1080P, 3)
        compare(OrvaneEngine.ExportResolution_480P, 5)
    }

    function test_initializedWithDeviceLists() {
        verify(OrvaneEngine.isInitialized)
        compare(OrvaneEngine.recordStatus, OrvaneEngine.RecordStatus_Idle)
        compare(OrvaneEngine.recordDurationString, "00:00:00")
        verify(OrvaneEngine.screenListModel.rowCount() >= 1)
        verify(OrvaneEngine.backgroundListModel !== null)
        verify(OrvaneEngine.windowListModel.processListModel !== null)
        var outputs = OrvaneEngine.audioOutputDeviceListModel
        verify(outputs.rowCount() >= 1)
        verify(outputs.selectedIndex >= 0)
        compare(outputs.deviceAt(outputs.selectedIndex).id, "ci_sink")
        verify(OrvaneEngine.microphoneListModel.rowCount() >= 1)
        verify(OrvaneEngine.historyListModel !== null)
    }

    function test_recordFpsIsBounded() {
        fpsSpy.clear()
        OrvaneEngine.recordFps = 0
        compare(OrvaneEngine.recordFps, 1)
        OrvaneEngine.recordFps = 500
        compare(OrvaneEngine.recordFps, 120)
        compare(fpsSpy.count, 2)
        OrvaneEngine.recordFps = 120
        compare(fpsSpy.count, 2)
        OrvaneEngine.recordFps = 30
        compare(fpsSpy.count, 3)
    }

    function test_recordOutputDirIsNormalised() {
        OrvaneEngine.recordOutputDir = "  file:///srv/r%20x  "
        compare(OrvaneEngine.recordOutputDir, "/srv/r x")
        OrvaneEngine.recordOutputDir = "file://localhost/srv/local"
        compare(OrvaneEngine.recordOutputDir, "/srv/local")
        ignoreWarning(new RegExp("\\[Engine\\] .*file://nas/share/rec"))
        OrvaneEngine.recordOutputDir = "file://nas/share/rec"
        compare(OrvaneEngine.recordOutputDir, "/srv/local")
        OrvaneEngine.recordOutputDir = " /srv/plain "
        compare(OrvaneEngine.recordOutputDir, "/srv/plain")
    }

    function test_outputSizeNotifiesOnlyChanges() {
        var spy = createTemporaryObject(signalSpy, test, { target: OrvaneEngine, signalName: "outputSizeChanged" })
        var size = OrvaneEngine.outputSize
        OrvaneEngine.outputSize = Qt.size(size.width, size.height)
        compare(spy.count, 0)
        OrvaneEngine.outputSize = Qt.size(size.width, size.height + 2)
        compare(spy.count, 1)
        OrvaneEngine.outputSize = size
    }

    function test_hoverTrackingSwitch() {
        var spy = createTemporaryObject(signalSpy, test,
                                        { target: OrvaneEngine, signalName: "isWindowHoverTrackingEnabledChanged" })
        OrvaneEngine.startWindowHoverTracking()
        verify(OrvaneEngine.isWindowHoverTrackingEnabled)
        OrvaneEngine.startWindowHoverTracking(50)
        compare(spy.count, 1)
        OrvaneEngine.stopWindowHoverTracking()
        verify(!OrvaneEngine.isWindowHoverTrackingEnabled)
        compare(OrvaneEngine.hoveredWindowInfo, null)
        compare(spy.count, 2)
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }

    function test_recordingRoad() {
        OrvaneEngine.recordOutputDir = fixture.path("recordings")
        OrvaneEngine.recordFps = 30
        OrvaneEngine.hideTaskbarOnRecord = false
        OrvaneEngine.hideDesktopIconsOnRecord = false
        var layers = OrvaneEngine.layerListModel
        var add = callbacks()
        verify(OrvaneEngine.addScreenLayer(0, "Screen 1", add.onSuccess, add.onFailure))
        verify(layers.rowCount() >= 1)

        var start = callbacks()
        verify(OrvaneEngine.startRecord(start.onSuccess, start.onFailure))
        compare(OrvaneEngine.recordStatus, OrvaneEngine.RecordStatus_Recording)
        // The start may add the default background layer; refused changes add nothing more.
        var rowsBefore = layers.rowCount()

        var refused = [
            [function (log) { return OrvaneEngine.addScreenLayer(0, "again", log.onSuccess, log.onFailure) },
             "仅空闲时可添加屏幕源，当前正在录制"],
            [function (log) { return OrvaneEngine.addScreenRegionLayer(0, 0, 0, 200, 100, "r", "w", log.onSuccess, log.onFailure) },
             "仅空闲时可添加区域源，当前正在录制"],
            [function (log) { return OrvaneEngine.addCameraLayer("cam", "c", log.onSuccess, log.onFailure) },
             "仅空闲时可添加摄像头源，当前正在录制"],
            [function (log) { return OrvaneEngine.removeAllScreenLayer(log.onSuccess, log.onFailure) },
             "仅空闲时可移除屏幕源，当前正在录制"]]
        for (var i = 0; i < refused.length; ++i) {
            var log = callbacks()
            compare(refused[i][0](log), false)
            compare(log.calls.length, 1)
            compare(log.calls[0][0], "failure")
            compare(log.calls[0][1], refused[i][1])
        }
        compare(OrvaneEngine.addScreenLayer(0, "no callbacks"), false)
        compare(layers.rowCount(), rowsBefore)

        tryCompare(OrvaneEngine, "recordDurationString", "00:00:02", 15000)
        var stop = callbacks()
        OrvaneEngine.stopRecord(stop.onSuccess, stop.onFailure)
        tryVerify(function() { return stop.calls.length === 1 }, 60000)
        compare(stop.calls[0][0], "success")
        var projectPath = stop.calls[0][1]
        var durationMs = stop.calls[0][2]
        verify(fixture.exists(projectPath), projectPath)
        verify(projectPath.endsWith(".kwtp"))
        verify(durationMs >= 1900 && durationMs < 4000, "duration " + durationMs)
        compare(OrvaneEngine.recordStatus, OrvaneEngine.RecordStatus_Idle)
        compare(OrvaneEngine.recordDurationString, "00:00:00")
        verify(OrvaneEngine.checkProjectResourcesExist(projectPath))

        var notRecording = callbacks()
        OrvaneEngine.stopRecord(notRecording.onSuccess, notRecording.onFailure)
        compare(notRecording.calls[0][1], "当前未在录制状态")

        verify(layers.rowCount() >= 1)
        OrvaneEngine.deleteRecord()
        compare(layers.rowCount(), 0)
        compare(OrvaneEngine.recordStatus, OrvaneEngine.RecordStatus_Idle)
    }

    function test_resources_data() {
        return [
            { tag: "minimal project", files: {}, project: { version: 1, sessionId: "s1" }, expected: true },
            { tag: "no sessionId", files: {}, project: { version: 1 }, expected: false },
            { tag: "no version", files: {}, project: { sessionId: "s1" }, expected: false },
            { tag: "session id with a slash", files: {}, project: { version: 1, sessionId: "a/b" }, expected: false },
            { tag: "session id ..", files: {}, project: { version: 1, sessionId: ".." }, expected: false },
            { tag: "deleted layer video", files: {},
              project: { version: 1, sessionId: "s1", layerVideoPaths: { layer_1: "/nonexistent/layer_1.mp4" } },
              expected: false },
            { tag: "layer video by absolute path", files: { "v.mp4": "x" },
              project: { version: 1, sessionId: "s1", layerVideoPaths: { layer_1: "@/v.mp4" } }, expected: true },
            { tag: "relative paths in the assets folder", files: { "assets/s1/layer_1.mp4": "x",
                "assets/s1/system_audio.m4a": "x", "assets/s1/mouse_screen0.mtrack": "x" },
              project: { version: 1, sessionId: "s1", layerVideoPaths: { layer_1: "layer_1.mp4" },
                         audioPath: "system_audio.m4a", mouseTrackPaths: { "0": "mouse_screen0.mtrack" } },
              expected: true },
            { tag: "relative path beside the project, not in assets", files: { "microphone.m4a": "x" },
              project: { version: 1, sessionId: "s1", microphonePath: "microphone.m4a" }, expected: false },
            { tag: "missing mouse track", files: {},
              project: { version: 1, sessionId: "s1", mouseTrackPaths: { "0": "mouse_screen0.mtrack" } },
              expected: false },
            { tag: "empty strings and resource paths", files: {},
              project: { version: 1, sessionId: "s1", audioPath: "", thumbnailPath: "",
                         background: { backgroundImagePath: ":/backgrounds/1.jpg" },
                         subtitle: { srtPath: "QRC:/a.srt", style: { fontPath: ":/fonts/a.ttf" } } },
              expected: true },
            { tag: "missing subtitle font", files: {},
              project: { version: 1, sessionId: "s1", subtitle: { srtPath: "", style: { fontPath: "/nonexistent/a.ttf" } } },
              expected: false },
            { tag: "missing thumbnail", files: {},
              project: { version: 1, sessionId: "s1", thumbnailPath: "/nonexistent/thumbnail.jpg" }, expected: false },
            { tag: "not JSON", files: {}, text: "{ nope", expected: false },
            { tag: "an array", files: {}, text: "[1, 2]", expected: false }
        ]
    }

    property int projectCounter: 0

    function test_resources(data) {
        var folder = "projects/" + (++projectCounter) + "/"
        for (var name in data.files)
            fixture.writeFile(folder + name, data.files[name])
        var text = data.text !== undefined ? data.text
                                           : JSON.stringify(data.project).replace(/@/g, fixture.path(folder).replace(/\/$/, ""))
        var path = fixture.writeFile(folder + "project.kwtp", text)
        compare(OrvaneEngine.checkProjectResourcesExist(path), data.expected)
    }

    function test_resourcesOfAMissingFile() {
        compare(OrvaneEngine.checkProjectResourcesExist(fixture.path("nothing-here.kwtp")), false)
    }
}
