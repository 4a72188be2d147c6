import QtQml

// The export controller's QML surface, steered by the tests: it records what the dialog asks
// and reports whatever progress, finish or error a test makes it send.
QtObject {
    property bool loadResult: true
    property int loads: 0
    property string defaultExportFileName: "Fixture"
    property real exportFileSizeEstimate: 0
    property var params: []
    property string outputFileName: ""
    property string outputPath: ""
    property int starts: 0
    property int cancels: 0
    property int closes: 0

    signal updateProgress(real progress)
    signal exportFinished(string outputPath)
    signal exportError(string error)

    function load() {
        ++loads
        return loadResult
    }
    function setExportParam(format, resolution, frameRate, quality) {
        params = [format, resolution, frameRate, quality]
        exportFileSizeEstimateChanged()
    }
    function setOutputFileName(name) { outputFileName = name }
    function setOutputPath(path) { outputPath = path }
    function startExport() { ++starts }
    function cancelExport() { ++cancels }
    function close() { ++closes }
}
