import QtQuick
import QtTest
import VelRecorderUtilsUI
import velrecorder_core
import "Clicks.js" as Clicks

// The history window on generated projects with the real history list, editor probe, stub
// editor and file manager: open, locate, delete, the refusals, and hostile project files whose
// deletion must leave everything outside the project alone.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: historyComponent
        HistoryListModel {}
    }
    Component {
        id: windowComponent
        HistoryProjectWindow {}
    }

    TestCase {
        id: test
        name: "HistoryWindow"
        when: windowShown

        property var history: null
        property var window: null

        function initTestCase() {
            gOrvaneInfoEvent.clear()
        }

        function init() {
            history = createTemporaryObject(historyComponent, root,
                                            {storagePath: testSupport.root() + "/history-" + Date.now()})
            window = createTemporaryObject(windowComponent, root, {
                historyListModel: history,
                checkProjectResourcesExist: path => testSupport.checkResources(path)
            })
            gOrvaneInfoEvent.clear()
        }

        function cleanup() {
            testSupport.releaseEditorLock()
            testSupport.setEditorRunnable(true)
        }

        function showWindow() {
            window.showWindowCenter(null)
            window.requestActivate()
            Clicks.waitShown(test, window)
        }

        function entry(row) {
            const list = findChild(window.contentItem, "historyList")
            tryVerify(() => list.count > row && list.itemAtIndex(row) !== null)
            return list.itemAtIndex(row)
        }

        function addProjects() {
            const fine = testSupport.makeProject("fine-" + Date.now(), {projectName: "Fine project"})
            const broken = testSupport.makeProject("broken-" + Date.now(), {projectName: "Broken", missingVideo: true})
            const edited = testSupport.makeProject("edited-" + Date.now(), {projectName: "Being edited"})
            verify(fine !== "" && broken !== "" && edited !== "")
            // Newest first: the last added is row 0.
            for (const path of [fine, broken, edited])
                verify(history.addHistory(path))
            return {fine: fine, broken: broken, edited: edited}
        }

        function rowOf(path) {
            for (let row = 0; row < history.count; ++row) {
                if (history.get(row).filePath === path)
                    return row
            }
            return -1
        }

        function test_entries_follow_the_model() {
            const projects = addProjects()
            showWindow()
            compare(findChild(window.contentItem, "historyList").count, 3)
            const item = entry(rowOf(projects.fine))
            compare(item.projectName, "Fine project")
            verify(item.thumbnailPath !== "")
            const picture = findChild(item, "thumbnail")
            tryCompare(picture, "status", Image.Ready)
            compare(picture.source.toString(), QmlHelper.pathToFileUrl(item.thumbnailPath))
            // The loaded picture is shown with rounded corners: its corner is not the picture's
            // plain colour, its middle is.
            tryVerify(() => picture.layer.enabled)
            waitForRendering(picture)
            const shown = grabImage(picture)
            verify(!Qt.colorEqual(shown.pixel(1, 1), shown.pixel(picture.width / 2, picture.height / 2)))
            compare(Qt.colorEqual(shown.pixel(picture.width / 2, 2), shown.pixel(picture.width / 2, picture.height / 2)), true)
            verify(history.updateProjectName(projects.fine, "Renamed"))
            tryCompare(item, "projectName", "Renamed")
        }

        function test_open_launches_the_editor_and_closes() {
            const projects = addProjects()
            showWindow()
            const before = testSupport.editorStarts().length
            Clicks.click(test, entry(rowOf(projects.fine)))
            tryCompare(window, "visible", false)
            tryVerify(() => testSupport.editorStarts().length === before + 1, 10000)
            const args = testSupport.editorStarts()[before]
            compare(args[0], "--project")
            compare(args[1], projects.fine)
            verify(testSupport.runtimeRecordServiceUrl() !== "")
            compare(args.slice(2, 4), ["--server", testSupport.runtimeRecordServiceUrl()])
        }

        function test_missing_resources_keep_the_window() {
            const projects = addProjects()
            showWindow()
            const before = testSupport.editorStarts().length
            clickButton(findChild(entry(rowOf(projects.broken)), "editButton"))
            const error = findChildPopup("projectErrorPopup")
            tryCompare(error, "opened", true)
            compare(error.messageText, "Project Error")
            verify(window.visible)
            const events = gOrvaneInfoEvent.events()
            compare(events.length, 2)
            compare([events[0].kind, events[0].window, events[0].activity], ["info", "Error_OpenFile", "Info_FailedOpen"])
            compare([events[1].kind, events[1].window, events[1].activity], ["infoEx", "", "Info_FailedOpen_vrx"])
            compare(testSupport.editorStarts().length, before)
            testSupport.grab(window, "history-project-error")
            Clicks.click(test, error.centerBoxItem.acceptButton)
            tryCompare(error, "opened", false)
        }

        function test_failed_launch_keeps_the_window_and_says_so() {
            const projects = addProjects()
            showWindow()
            testSupport.setEditorRunnable(false)
            Clicks.click(test, entry(rowOf(projects.fine)))
            const error = findChildPopup("launchErrorPopup")
            tryCompare(error, "opened", true)
            verify(window.visible)
            Clicks.click(test, error.centerBoxItem.acceptButton)
            tryCompare(error, "opened", false)
        }

        function test_locate_asks_the_file_manager() {
            const projects = addProjects()
            showWindow()
            const before = testSupport.fileManagerRequests().length
            clickButton(findChild(entry(rowOf(projects.fine)), "locationButton"))
            tryVerify(() => testSupport.fileManagerRequests().length === before + 1, 10000)
            compare(testSupport.fileManagerRequests()[before], "ShowItems file://" + projects.fine)
            verify(window.visible)
        }

        function test_delete_removes_exactly_the_project() {
            const projects = addProjects()
            showWindow()
            const folder = QmlHelper.getPathDir(projects.fine)
            const others = [projects.broken, projects.edited].map(p => testSupport.listTree(QmlHelper.getPathDir(p)))
            clickButton(findChild(entry(rowOf(projects.fine)), "deleteButton"))
            const confirm = findChild(window, "deleteConfirm")
            tryCompare(confirm, "visible", true)
            compare(confirm.messageText, "Confirm deletion? No recovery is possible after deletion.")
            compare(window.projectFilePath, projects.fine)
            verify(testSupport.grab(confirm, "history-delete-confirm"))
            Clicks.click(test, findChild(confirm.contentItem, "acceptButton"))
            tryCompare(history, "count", 2)
            compare(rowOf(projects.fine), -1)
            compare(testSupport.listTree(folder), [])
            compare([projects.broken, projects.edited].map(p => testSupport.listTree(QmlHelper.getPathDir(p))), others)
        }

        function test_delete_rejected_keeps_everything() {
            const projects = addProjects()
            showWindow()
            const tree = testSupport.listTree(QmlHelper.getPathDir(projects.fine))
            clickButton(findChild(entry(rowOf(projects.fine)), "deleteButton"))
            const confirm = findChild(window, "deleteConfirm")
            tryCompare(confirm, "visible", true)
            Clicks.click(test, findChild(confirm.contentItem, "rejectButton"))
            tryCompare(confirm, "visible", false)
            compare(history.count, 3)
            compare(testSupport.listTree(QmlHelper.getPathDir(projects.fine)), tree)
        }

        function test_delete_by_path_after_a_reload() {
            const projects = addProjects()
            showWindow()
            clickButton(findChild(entry(rowOf(projects.edited)), "deleteButton"))
            const confirm = findChild(window, "deleteConfirm")
            tryCompare(confirm, "visible", true)
            // Another program adds a project while the confirmation is open: the rows shift.
            const newer = testSupport.makeProject("newer-" + Date.now())
            verify(history.addHistory(newer))
            Clicks.click(test, findChild(confirm.contentItem, "acceptButton"))
            tryCompare(history, "count", 3)
            compare(rowOf(projects.edited), -1)
            verify(rowOf(projects.fine) >= 0 && rowOf(newer) >= 0)
            verify(testSupport.exists(projects.fine) && testSupport.exists(newer))
        }

        function test_project_open_in_an_editor_is_not_deleted() {
            const projects = addProjects()
            verify(testSupport.holdEditorLock(projects.edited))
            showWindow()
            clickButton(findChild(entry(rowOf(projects.edited)), "deleteButton"))
            const refusal = findChildPopup("editingPopup")
            tryCompare(refusal, "opened", true)
            compare(refusal.messageText, "Unable to Delete")
            compare(refusal.subMessageText, "This project is currently being edited and cannot be deleted.")
            const confirm = findChild(window, "deleteConfirm")
            verify(!confirm || !confirm.visible)
            testSupport.grab(window, "history-being-edited")
            Clicks.click(test, refusal.centerBoxItem.acceptButton)
            tryCompare(refusal, "opened", false)
            compare(history.count, 3)
            verify(testSupport.exists(projects.edited))
        }

        function test_hostile_projects_delete_nothing_outside_data() {
            return [
                {tag: "session id ..", kind: "sessionDotDot"},
                {tag: "absolute thumbnail outside", kind: "absoluteThumbnail"},
                {tag: "relative thumbnail leading out", kind: "relativeOutsideThumbnail"},
                {tag: "session folder is a link out", kind: "linkedSessionFolder"},
                {tag: "assets folder is a link out", kind: "linkedAssetsFolder"},
                {tag: "thumbnail is a link out", kind: "linkedThumbnail"},
                {tag: "link out inside the session", kind: "linkInsideSession"},
            ]
        }

        function test_hostile_projects_delete_nothing_outside(data) {
            const hostile = testSupport.makeHostileProject(data.kind)
            verify(hostile.projectPath !== undefined, "fixture " + data.kind)
            verify(history.addHistory(hostile.projectPath))
            const outsideBefore = testSupport.listTree(hostile.outsideFolder)
            showWindow()
            clickButton(findChild(entry(rowOf(hostile.projectPath)), "deleteButton"))
            const confirm = findChild(window, "deleteConfirm")
            tryCompare(confirm, "visible", true)
            Clicks.click(test, findChild(confirm.contentItem, "acceptButton"))
            tryCompare(history, "count", 0)
            verify(testSupport.exists(hostile.sentinel))
            compare(testSupport.listTree(hostile.outsideFolder), outsideBefore)
            if (data.kind === "sessionDotDot")
                verify(testSupport.exists(QmlHelper.getPathDir(hostile.projectPath) + "/keep.txt"))
        }

        function clickButton(button) {
            Clicks.click(test, button)
        }

        function test_screenshots() {
            addProjects()
            const empty = testSupport.makeProject("no-thumbnail-" + Date.now(),
                                                  {projectName: "A recording with a rather long name that will not fit in the row",
                                                   noThumbnail: true})
            verify(history.addHistory(empty))
            showWindow()
            // Newest first: row 0 has no thumbnail and shows the empty box.
            verify(!findChild(entry(0), "thumbnail").visible)
            verify(findChild(entry(0), "thumbnailBox").visible)
            for (let row = 1; row < 4; ++row)
                tryCompare(findChild(entry(row), "thumbnail"), "status", Image.Ready)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                verify(testSupport.grab(window, "history" + (theme === 1 ? "-light" : "-dark")))
            }
            NaroTheme.currentTheme = 1
        }

        function findChildPopup(name) {
            const popup = findChild(window, name)
            verify(popup, name)
            return popup
        }
    }
}
