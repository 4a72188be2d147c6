import QtQuick
import QtTest
import velrecorder_core

// The subtitle panel's road through the editor facade, down to the preview picture.
TestCase {
    name: "SubtitleGeneratorThroughEditor"

    SignalSpy { id: frames; target: editor; signalName: "updateFrame" }

    // What the request closed away in the first case receives afterwards (it must be nothing).
    property var closedRequest: ({ successes: [], failures: [], progress: [] })

    // `keepReference`: the first picture is the one without subtitles the later ones are
    // compared with.
    function openAndShowFirstFrame(keepReference) {
        frames.clear()
        verify(editor.openProject(fixture.projectFile))
        frames.wait(10000)
        if (keepReference)
            tryVerify(function() { return fixture.keepReference() }, 10000)
        var generator = editor.subtitleGenerator()
        verify(generator !== null)
        generator.modelStoragePath = fixture.modelFolder
        return generator
    }

    function generate(generator) {
        var request = { states: [], progress: [], successes: [], failures: [] }
        generator.doGenerate("english", SubtitleGenerator.WhisperModel_Base,
                             SubtitleGenerator.AudioSource_Microphone,
                             function(p) { request.progress.push(p) },
                             function(path) { request.successes.push(path) },
                             function(message) { request.failures.push(message) },
                             function() {},
                             function(state) { request.states.push(state) })
        return request
    }

    function test_1_closeDuringTranscription() {
        compare(fixture.error, "")
        var generator = openAndShowFirstFrame(true)
        var closed = false
        var closedMidTask = false
        var request = { states: [], progress: [], successes: [], failures: [] }
        closedRequest = request
        generator.doGenerate("english", SubtitleGenerator.WhisperModel_Base,
                             SubtitleGenerator.AudioSource_Microphone,
                             function(p) { request.progress.push(p) },
                             function(path) { request.successes.push(path) },
                             function(message) { request.failures.push(message) },
                             function() {},
                             function(state) {
                                 request.states.push(state)
                                 // Closed right after the plug-in took the task, outside the
                                 // generator's own call.
                                 if (state === SubtitleGenerator.SubtitleState_Transcribing)
                                     Qt.callLater(function() {
                                         closedMidTask = fixture.transcriberTaskRunning()
                                         editor.closeProject()
                                         closed = true
                                     })
                             })
        tryVerify(function() { return closed }, 60000)
        verify(!editor.isProjectOpen())
        compare(editor.subtitleGenerator(), null)
        verify(closedMidTask, "the project was closed while the plug-in transcribed")
        // The cancelled task ends in the plug-in; its report reaches no callback of the request.
        tryVerify(function() { return !fixture.transcriberTaskRunning() }, 60000)
        compare(request.successes, [])
        compare(request.failures, [])
    }

    function test_2_generatesIntoThePreview() {
        var generator = openAndShowFirstFrame(true)
        verify(!generator.hasSubtitle)
        verify(generator.canGenerateSubtitle, "the recorded microphone is found in the assets folder")
        compare(Object.keys(fixture.changedRegion()).length, 0)

        frames.clear()
        var request = generate(generator)
        tryVerify(function() { return request.successes.length + request.failures.length > 0 }, 240000)
        compare(request.failures, [])
        compare(request.states, [SubtitleGenerator.SubtitleState_CheckingModel, SubtitleGenerator.SubtitleState_LoadingModel,
                                 SubtitleGenerator.SubtitleState_Transcribing, SubtitleGenerator.SubtitleState_Completed])
        compare(request.successes, [fixture.srtPath])
        compare(generator.subtitleListModel.count, 2)
        // Nothing of the request closed away in the first case ran meanwhile.
        compare(closedRequest.successes, [])
        compare(closedRequest.failures, [])

        // The paused picture at 0 s is drawn again, now with the first subtitle in its box,
        // centred, its top at the subtitle's height (0.2 of the canvas).
        frames.wait(10000)
        var box = fixture.changedRegion()
        verify(box.width > 0.05, JSON.stringify(box))
        fuzzyCompare(box.x + box.width / 2, 0.5, 0.05)
        fuzzyCompare(box.y, 0.2, 0.02)

        // Moving the box up moves it in the preview by the step.
        frames.clear()
        generator.adjustSubtitleVerticalPosition(true)
        frames.wait(10000)
        var moved = fixture.changedRegion()
        fuzzyCompare(moved.y, box.y - 0.05, 0.02)
        fuzzyCompare(moved.height, box.height, 0.02)
        fuzzyCompare(moved.x, box.x, 0.02)

        // Reopened, the facade loads "out.srt" and draws it at once; the project file stays
        // as it was.
        var stored = fixture.projectBytes()
        editor.closeProject()
        var reopened = openAndShowFirstFrame(false)
        var shown = fixture.changedRegion()
        fuzzyCompare(shown.y, moved.y, 0.01)
        fuzzyCompare(shown.height, moved.height, 0.01)
        verify(reopened.hasSubtitle)
        compare(reopened.subtitleListModel.count, 2)
        compare(reopened.subtitleFilePath, fixture.srtPath)
        compare(fixture.projectBytes(), stored)
        editor.closeProject()
    }
}
