import QtQuick
import QtTest
import VelRecorderUtilsUI
import "Clicks.js" as Clicks

// The About window (versions, link, notice, the hidden crash keys in a child process) and the
// update dialog against a local HTTPS server serving the update description.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: aboutComponent
        AboutWindow {}
    }
    Component {
        id: updateComponent
        CheckUpdateDialog {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: aboutTest
        name: "AboutWindow"
        when: windowShown

        function test_versions_and_notice() {
            // No "about_link" in the links file: the product's address is shown.
            testSupport.setSetting("About/productWebAddress", "https://www.example.com/recorder")
            const about = createTemporaryObject(aboutComponent, root)
            about.showWindowCenter(null)
            about.requestActivate()
            Clicks.waitShown(aboutTest, about)
            compare(findChild(about.contentItem, "productName").text, "Tarvoli Recorder")
            compare(findChild(about.contentItem, "versionText").text, "Version: 2.0.0")
            verify(findChild(about.contentItem, "legalNotice").text.includes(String(new Date().getFullYear())))
            compare(about.webLink, "https://www.example.com/recorder")
            verify(findChild(about.contentItem, "webLink").text.includes(">https://www.example.com/recorder</a>"))
            tryCompare(findChild(about.contentItem, "aboutLogo"), "status", Image.Ready)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                verify(testSupport.grab(about, "about" + (theme === 1 ? "-light" : "-dark")))
            }
            NaroTheme.currentTheme = 1
        }

        function test_keys_recorded_across_showings() {
            const about = createTemporaryObject(aboutComponent, root, {crashSequence: "BBBBBBBBBB"})
            about.showWindowCenter(null)
            about.requestActivate()
            Clicks.waitShown(aboutTest, about)
            testSupport.typeKeys(about, [Qt.Key_Up, Qt.Key_Z, Qt.Key_Down, Qt.Key_Left])
            compare(about.keySequence, "UDL")
            about.close()
            about.showWindowCenter(null)
            about.requestActivate()
            Clicks.waitShown(aboutTest, about)
            testSupport.typeKeys(about, [Qt.Key_Right, Qt.Key_B, Qt.Key_A, Qt.Key_Up, Qt.Key_Down, Qt.Key_Left,
                                         Qt.Key_Right, Qt.Key_Up])
            // Eleven letters: the oldest went.
            compare(about.keySequence, "DLRBAUDLRU")
        }

        function test_crash_keys_end_the_program_data() {
            return [
                {tag: "the sequence", keys: "UUDDLRLRBA", crashes: true},
                {tag: "other keys between", keys: "UUXDDLXRLRBXA", crashes: true},
                {tag: "eleven, last ten match", keys: "AUUDDLRLRBA", crashes: true},
                {tag: "one short", keys: "UUDDLRLRB", crashes: false},
                {tag: "one wrong", keys: "UUDDLRLRAB", crashes: false},
            ]
        }

        function test_crash_keys_end_the_program(data) {
            const run = testSupport.runAboutChild(data.keys)
            verify(run.finished, run.output)
            compare(run.crashed, data.crashes, run.output)
            if (!data.crashes)
                compare(run.exitCode, 0, run.output)
        }

        function test_crash_goes_through_the_crash_handler() {
            const reportsBefore = testSupport.crashReports().length
            const startsBefore = testSupport.reportProgramStarts().length
            const run = testSupport.runAboutChild("UUDDLRLRBA")
            verify(run.crashed, run.output)
            compare(testSupport.crashReports().length, reportsBefore + 1, run.output)
            // The report program is started, not waited for.
            tryVerify(() => testSupport.reportProgramStarts().length === startsBefore + 1, 30000)
            verify(/^--duration \d+ --source Record$/.test(testSupport.reportProgramStarts()[startsBefore]),
                   testSupport.reportProgramStarts()[startsBefore])
        }
    }

    TestCase {
        id: test
        name: "CheckUpdateDialog"
        when: windowShown

        property var server: ""

        function initTestCase() {
            compare(testSupport.startHttps(), "")
        }

        function describe(name, ini) {
            verify(testSupport.serve(name, ini))
            testSupport.setSetting("Update/descriptionUrl", testSupport.httpsUrl("/" + name))
        }

        function showDialog(properties) {
            const dialog = createTemporaryObject(updateComponent, root, properties || {})
            dialog.showWindowCenter(null)
            dialog.requestActivate()
            Clicks.waitShown(test, dialog)
            return dialog
        }

        function heightFor(dialog, hasUpdate) {
            return (hasUpdate ? 464 : 282) + 2 * dialog.margins
        }

        function test_states_and_heights_data() {
            return [
                {tag: "newer version", ini: "[product]\nversion=2.1.0-beta\n[describe]\nEnglish=\"Faster export, fewer clicks\"\n",
                 state: 1, version: "2.1.0-beta", content: "Faster export, fewer clicks", shots: "update-has-update"},
                {tag: "newer without description", ini: "[product]\nversion=10.0\n",
                 state: 1, version: "10.0", content: "", shots: "update-no-description"},
                {tag: "same version", ini: "[product]\nversion=2.0.0\n", state: 2, version: "", shots: "update-latest"},
                {tag: "missing description", ini: null, state: 3, version: "", shots: "update-error"},
            ]
        }

        function test_states_and_heights(data) {
            const name = "update-" + data.tag.replace(/ /g, "-") + ".ini"
            if (data.ini !== null)
                describe(name, data.ini)
            else
                testSupport.setSetting("Update/descriptionUrl", testSupport.httpsUrl("/absent.ini"))
            gOrvaneInfoEvent.clear()
            const dialog = showDialog()
            tryCompare(dialog, "checkState", data.state, 30000)
            compare(dialog.newVersion, data.version)
            compare(dialog.height, heightFor(dialog, data.state === 1))
            if (data.state === 1) {
                compare(dialog.newContent, data.content)
                compare(findChild(dialog.contentItem, "newContentText").text,
                        data.content !== "" ? data.content : "There is a new version " + data.version)
                verify(findChild(dialog.contentItem, "updateButton").visible)
            }
            if (data.state === 3)
                verify(dialog.errorMessage !== "")
            // The window takes its new height before the pictures.
            Clicks.waitShown(test, dialog)
            if (data.state !== 3) {
                const events = gOrvaneInfoEvent.events()
                compare(events.length, 1)
                compare(events[0].activity, "Info_Update_vrx")
                compare(events[0].attributes, {"e_update_vrx": data.state === 1 ? "Yes" : "No",
                                               "e_version": data.version})
            }
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                verify(testSupport.grab(dialog, data.shots + (theme === 1 ? "-light" : "-dark")))
            }
            NaroTheme.currentTheme = 1
        }

        function test_checking_state_then_back_to_small() {
            describe("slow-none.ini", "[product]\nversion=1.0\n")
            testSupport.setSetting("Update/descriptionUrl", testSupport.httpsUrl("/slow/2/slow-none.ini"))
            const dialog = showDialog({autoCheck: false, checkState: 1, newVersion: "3.0"})
            compare(dialog.height, heightFor(dialog, true))
            QmlHelper.checkUpdate()
            dialog.checkState = 0
            compare(dialog.height, heightFor(dialog, false))
            verify(findChild(dialog.contentItem, "waitingImage").visible)
            verify(testSupport.grab(dialog, "update-checking-light"))
            // A check started elsewhere reaches this dialog too.
            tryCompare(dialog, "checkState", 2, 30000)
            compare(dialog.height, heightFor(dialog, false))
        }

        function test_shown_at_once_without_checking() {
            const before = testSupport.httpsRequests().length
            const dialog = showDialog({autoCheck: false, checkState: 1, newVersion: "2.5.0",
                                       newContent: "Notes", newUrl: ""})
            compare(dialog.checkState, 1)
            compare(dialog.height, heightFor(dialog, true))
            verify(findChild(dialog.contentItem, "updateContent").visible)
            compare(testSupport.httpsRequests().length, before)
            // "Update" with no page opens nothing, still reports and closes.
            const updates = createTemporaryObject(spyComponent, root, {target: dialog, signalName: "updateClicked"})
            Clicks.click(test, findChild(dialog.contentItem, "updateButton"))
            compare(updates.count, 1)
            compare(updates.signalArguments[0][0], "")
            verify(!dialog.visible)
        }

        function test_cancel_while_checking() {
            describe("slow-cancel.ini", "[product]\nversion=1.0\n")
            testSupport.setSetting("Update/descriptionUrl", testSupport.httpsUrl("/slow/2/slow-cancel.ini"))
            const dialog = showDialog()
            compare(dialog.checkState, 0)
            const cancels = createTemporaryObject(spyComponent, root, {target: dialog, signalName: "cancelClicked"})
            Clicks.click(test, findChild(dialog.contentItem, "cancelButton"))
            compare(cancels.count, 1)
            verify(!dialog.visible)
            // The check goes on; its outcome still arrives.
            tryCompare(dialog, "checkState", 2, 30000)
        }
    }
}
