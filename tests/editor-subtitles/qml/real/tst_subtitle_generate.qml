import QtQuick
import QtTest
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "../support"

// The subtitle page on the real generator: Generate transcribes the project's speech into rows,
// the project names the subtitle file, the preview shows the subtitle at its time, and an
// edited text is written to the file and shown by the preview.
Item {
    id: root
    width: 400
    height: 760

    EditMetadata { id: metadata }

    Component {
        id: hostComponent
        SubtitleHost { globalEditMetadata: metadata }
    }

    SignalSpy { id: frames; target: OrvaneEditor; signalName: "updateFrame" }

    TestCase {
        id: test
        name: "SubtitleGenerate"
        when: windowShown

        function initTestCase() {
            compare(fixture.error, "")
            metadata.init(OrvaneEditor)
        }

        function findChildIn(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findChildIn(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        // Shows the picture at `ms` and waits until the preview has it.
        function showAt(ms) {
            frames.clear()
            OrvaneEditor.seekToFrameByMs(ms)
            frames.wait(20000)
        }

        function test_generateEditAndPreview() {
            const host = hostComponent.createObject(root)
            tryVerify(() => host.panel !== null)
            const panel = host.panel
            compare(panel.pageState, 0)
            waitForRendering(host)
            const generate = findChildIn(host, "subtitleGenerateButton")
            wait(0)
            mouseClick(generate)
            verify(panel.pageState !== 0, "the generation started")
            tryCompare(panel, "pageState", 5, 180000)

            const model = panel.subtitleModel
            verify(model.rowCount() > 0)
            tryCompare(findChildIn(host, "subtitleList"), "count", model.rowCount())
            compare(panel.subtitleFilePath, fixture.srtPath)
            verify(fixture.readText(fixture.projectFile).indexOf("out.srt") >= 0, "the project names out.srt")
            const firstText = model.data(model.index(0, 0), SubtitleListModel.Text)
            verify(firstText.length > 0)
            verify(fixture.readText(fixture.srtPath).indexOf(firstText) >= 0)

            // The first subtitle shows at its start: the picture differs from the same time
            // without subtitles.
            const start = model.data(model.index(0, 0), SubtitleListModel.StartTimeMs)
            const end = model.data(model.index(0, 0), SubtitleListModel.EndTimeMs)
            const at = Math.round((start + end) / 2)
            metadata.showSubtitle = false
            showAt(at)
            verify(fixture.keepReference())
            metadata.showSubtitle = true
            showAt(at)
            tryVerify(() => fixture.changedPixels() > 200, 10000, "the subtitle is drawn")
            verify(fixture.keepReference())

            // Editing the row rewrites the file and the preview draws the new text.
            waitForRendering(host)
            const row = findChildIn(host, "subtitleRow0")
            mouseClick(row)
            compare(panel.editedIndex, 0)
            const area = row.textArea
            tryVerify(() => area.activeFocus)
            area.selectAll()
            keyClick(Qt.Key_M)
            for (let i = 0; i < 30; ++i)
                keyClick(Qt.Key_W)
            mouseClick(host, 2, 2)
            tryCompare(panel, "editedIndex", -1)
            compare(model.data(model.index(0, 0), SubtitleListModel.Text), "m" + "w".repeat(30))
            tryVerify(() => fixture.readText(fixture.srtPath).indexOf("m" + "w".repeat(30)) >= 0)
            verify(fixture.readText(fixture.srtPath).indexOf(firstText) < 0)
            showAt(at)
            tryVerify(() => fixture.changedPixels() > 200, 10000, "the preview shows the edited text")
            host.destroy()
        }
    }
}
