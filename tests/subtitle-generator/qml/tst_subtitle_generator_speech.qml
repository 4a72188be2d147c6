import QtQuick
import QtTest
import velrecorder_core

// The subtitle panel's road: model folder, request with all five callbacks, the result.
TestCase {
    name: "SubtitleGeneratorSpeech"

    function test_generatesSubtitlesFromSpeech() {
        compare(fixture.error, "")
        verify(subtitleGenerator.canGenerateSubtitle)
        verify(!subtitleGenerator.hasSubtitle)
        compare(subtitleGenerator.subtitleState, SubtitleGenerator.SubtitleState_Idle)

        var states = [], progress = [], successes = [], failures = [], downloads = []
        subtitleGenerator.modelStoragePath = fixture.modelFolder
        subtitleGenerator.doGenerate("english", SubtitleGenerator.WhisperModel_Base,
                                     SubtitleGenerator.AudioSource_Microphone,
                                     function(p) { progress.push(p) },
                                     function(path) { successes.push(path) },
                                     function(message) { failures.push(message) },
                                     function(received, total, percent) { downloads.push(percent) },
                                     function(state) { states.push(state) })
        tryVerify(function() { return successes.length + failures.length > 0 }, 240000)
        compare(failures, [])
        compare(states, [SubtitleGenerator.SubtitleState_CheckingModel, SubtitleGenerator.SubtitleState_LoadingModel,
                         SubtitleGenerator.SubtitleState_Transcribing, SubtitleGenerator.SubtitleState_Completed])
        compare(downloads, [])
        verify(progress.length > 0)
        for (var i = 1; i < progress.length; ++i)
            verify(progress[i] >= progress[i - 1])
        compare(progress[progress.length - 1], 1)
        compare(successes, [fixture.srtPath])

        var model = subtitleGenerator.subtitleListModel
        compare(model.count, 2)
        var expected = [[0, 1500], [1500, 3000]]
        for (var row = 0; row < 2; ++row) {
            var index = model.index(row, 0)
            fuzzyCompare(model.data(index, 257), expected[row][0], 20)
            fuzzyCompare(model.data(index, 258), expected[row][1], 20)
            verify(model.data(index, 259).length > 0)
        }
        verify(subtitleGenerator.hasSubtitle)
        compare(subtitleGenerator.subtitleFilePath, fixture.srtPath)

        var stored = fixture.storedSubtitle()
        compare(stored.enabled, true)
        compare(stored.srtPath, fixture.srtPath)

        var again = fixture.reopen()
        verify(again.loaded)
        verify(again.hasSubtitle)
        compare(again.count, 2)
        compare(again.subtitleFilePath, fixture.srtPath)
        verify(again.projectUnchanged)
    }
}
