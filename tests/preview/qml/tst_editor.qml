import QtQuick
import QtTest
import velrecorder_core

Item {
    id: root
    width: 640
    height: 400

    PreviewOutput {
        id: playback
        anchors.fill: parent
        orvaneEditor: editor
        outputType: PreviewOutput.OutputType_Playback
    }

    Image {
        id: still
        visible: false
    }

    SignalSpy { id: frames; target: editor; signalName: "updateFrame" }
    SignalSpy { id: realTime; target: editor; signalName: "updateRealTime" }
    SignalSpy { id: reduced; target: editor; signalName: "previewResolutionReducedChanged" }

    TestCase {
        name: "OrvaneEditorFromQml"
        when: windowShown

        function test_1_openPlaySeekStillClose() {
            verify(projectFile.length > 0, "the fixture was generated")
            verify(editor.pause)
            verify(editor.openProject(projectFile))
            verify(!editor.openProject(projectFile), "a second open is refused")
            compare(editor.metadataPath(), projectFile)
            frames.wait(5000)

            editor.togglePause()
            verify(!editor.pause)
            tryVerify(function() { return frames.count > 10 }, 5000)
            editor.togglePause()
            verify(editor.pause)

            realTime.clear()
            editor.seekToFrameByMs(1400)
            compare(realTime.count, 1)
            compare(realTime.signalArguments[0][0], 1400)
            tryVerify(function() { return editor.getCurrentPreviewFrameImageUrl(false).length > 0 }, 5000)
            const url = editor.getCurrentPreviewFrameImageUrl()
            verify(url.startsWith("data:image/png;base64,"))
            still.source = url
            tryCompare(still, "status", Image.Ready)
            verify(still.implicitWidth > 0 && still.implicitHeight > 0)
            compare(still.implicitWidth % 2, 0)

            const controller = editor.exportController()
            const history = editor.historyListModel()
            verify(controller !== null && history !== null)
            gc()
            compare(editor.exportController(), controller)
            verify(history.count >= 0)
            verify(editor.subtitleGenerator() !== null)

            reduced.clear()
            editor.togglePause()
            editor.closeProject()
            verify(editor.pause)
            verify(!editor.isProjectOpen())
            compare(reduced.count, 1)
            compare(reduced.signalArguments[0][0], false)
            compare(editor.exportController(), null)
            compare(editor.subtitleGenerator(), null)
        }
    }
}
