import QtQuick
import QtQuick.Dialogs
import Qt.labs.folderlistmodel
import QtTest
import VelRecorderUtilsUI

// The file and folder pickers driven through Qt Quick's own dialog: the chosen files come
// back as plain local paths (spaces, non-ASCII and percent signs as they are; a '#' is tried
// in the folder test's "dir é #1"), and cancelling emits nothing and leaves nothing shown.
Item {
    id: root
    width: 700
    height: 500

    SelectFileDialog {
        id: picker
        isSelectMultiple: false
    }
    SelectFolderDialog {
        id: folderPicker
    }
    SignalSpy { id: filesSpy; target: picker; signalName: "selectFilesPath" }
    SignalSpy { id: folderSpy; target: folderPicker; signalName: "selectedFolder" }

    TestCase {
        name: "Pickers"
        when: windowShown

        // The program's window has the focus before any picker opens, as when a user clicks.
        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === root.Window.window)
        }

        function init() {
            filesSpy.clear()
            folderSpy.clear()
            picker.fileMode = FileDialog.OpenFile
            picker.defaultSuffix = ""
            picker.nameFilters = []
        }

        // The window manager applies the host's size a moment after it is asked; the dialog
        // inside is centred again until then.
        function settled(host) {
            tryVerify(() => host.width > 100 && host.contentItem.width === host.width
                      && host.contentItem.height === host.height, 5000)
            wait(0)
        }

        // The dialog is placed again as the host window takes its size; the item is clicked
        // once it stays put.
        function whenStill(item) {
            let last = null
            tryVerify(() => {
                const at = item.mapToItem(null, 0, 0)
                const still = last !== null && at.x === last.x && at.y === last.y
                last = at
                return still
            }, 5000)
            return item
        }

        // The dialog of an earlier opening lingers hidden until it is deleted: only shown
        // items count.
        function findShown(item, name) {
            if (!item.visible)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findShown(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function dialogPart(host, name) {
            settled(host)
            let part = null
            tryVerify(() => (part = findShown(host.contentItem, name)) !== null, 5000, name)
            verify(part, name)
            return part
        }

        function buttonWithText(item, text) {
            if (!item.visible)
                return null
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text === text && child.clicked !== undefined)
                    return child
                const found = buttonWithText(child, text)
                if (found)
                    return found
            }
            return null
        }

        function delegateFor(list, name) {
            // The folder is read on a thread and its rows can be made again while it is sorted:
            // look until the row stands.
            let row = null
            tryVerify(() => {
                if (list.model.status !== FolderListModel.Ready)
                    return false
                for (let i = 0; i < list.count; ++i) {
                    list.positionViewAtIndex(i, ListView.Contain)
                    const candidate = list.itemAtIndex(i)
                    if (candidate && candidate.fileName === name) {
                        row = candidate
                        return true
                    }
                }
                return false
            }, 5000, "row for " + name)
            return row
        }

        function test_chosen_file_data() {
            return [
                { tag: "spaces", folder: "", name: "a b.png" },
                { tag: "percent sign", folder: "", name: "100%.png" },
                { tag: "non-ASCII", folder: "", name: "café.png" },
            ]
        }

        function test_chosen_file(data) {
            const folder = data.folder ? fixtureDir + "/" + data.folder : fixtureDir
            picker.showDialog(folder)
            verify(picker.visible)
            compare(picker.modality, Qt.ApplicationModal)
            const list = dialogPart(picker, "fileDialogListView")
            // The whole dialog shows, however small the host was left by the last opening.
            verify(picker.height >= 300, "picker height " + picker.height)
            verify(list.height > 100, "list height " + list.height)
            // The folder's rows can be made again while it is read and sorted; a row clicked just
            // before that is clicked again, as a user would.
            const chosen = () => list.currentItem !== null && list.currentItem.fileName === data.name
            for (let attempt = 0; attempt < 5 && !chosen(); ++attempt) {
                mouseClick(whenStill(delegateFor(list, data.name)))
                const deadline = Date.now() + 1000
                while (!chosen() && Date.now() < deadline)
                    wait(10)
            }
            verify(chosen(), "row of " + data.name + " selected")
            for (let attempt = 0; attempt < 5 && filesSpy.count === 0; ++attempt) {
                mouseClick(whenStill(buttonWithText(picker.contentItem, "Open")))
                const deadline = Date.now() + 1000
                while (filesSpy.count === 0 && Date.now() < deadline)
                    wait(10)
            }
            compare(filesSpy.count, 1)
            compare(filesSpy.signalArguments[0][0], [folder + "/" + data.name])
            verify(!picker.visible)
        }

        function test_cancel_emits_nothing() {
            picker.showDialog("")
            tryVerify(() => QmlHelper.focusWindow === picker)
            dialogPart(picker, "fileDialogListView")
            mouseClick(whenStill(buttonWithText(picker.contentItem, "Cancel")))
            tryVerify(() => !picker.visible)
            wait(50)
            compare(filesSpy.count, 0)
        }

        // A typed name without a suffix gets the picker's default one; a name with its own
        // suffix keeps it.
        function test_saved_name_data() {
            return [
                { tag: "suffix added", typed: "clip one", expected: "clip one.mp4" },
                { tag: "own suffix kept", typed: "clip.mkv", expected: "clip.mkv" },
            ]
        }

        function test_saved_name(data) {
            picker.fileMode = FileDialog.SaveFile
            picker.defaultSuffix = "mp4"
            picker.showDialog(fixtureDir)
            const field = dialogPart(picker, "fileNameTextField")
            // Keys reach the field once the window manager has made the picker active.
            tryVerify(() => QmlHelper.focusWindow === picker, 5000)
            mouseClick(whenStill(field))
            tryVerify(() => field.activeFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const c of data.typed)
                keyClick(c)
            tryCompare(field, "text", data.typed)
            // Qt's dialog takes a typed name when its field is committed.
            keyClick(Qt.Key_Return)
            const accept = buttonWithText(picker.contentItem, "Save")
                           || buttonWithText(picker.contentItem, "Open")
            verify(accept)
            tryVerify(() => accept.enabled, 5000, "accept button enabled")
            mouseClick(whenStill(accept))
            tryCompare(filesSpy, "count", 1)
            compare(filesSpy.signalArguments[0][0], [fixtureDir + "/" + data.expected])
            verify(!picker.visible)
        }

        function test_folder() {
            folderPicker.showDialog(fixtureDir)
            dialogPart(folderPicker, "folderDialogListView")
            const accept = buttonWithText(folderPicker.contentItem, "Select Folder")
                           || buttonWithText(folderPicker.contentItem, "Open")
            verify(accept)
            tryVerify(() => accept.enabled, 5000, "accept button enabled")
            mouseClick(whenStill(accept))
            tryCompare(folderSpy, "count", 1)
            // The dialog starts on the folder's one sub-folder, whose name needs escapes in a URL.
            compare(folderSpy.signalArguments[0][0], fixtureDir + "/dir é #1")
            verify(!folderPicker.visible)
        }
    }
}
