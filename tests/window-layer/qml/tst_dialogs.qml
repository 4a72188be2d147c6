import QtQuick
import QtTest
import VelRecorderUtilsUI

// Dialog windows: the close button and Esc share one action that `closeButtonFunc` replaces,
// accept and reject report once and hide, and the frame's title inset and footer.
Item {
    id: root
    width: 700
    height: 500

    property int closeCalls: 0

    Component {
        id: dialogComponent
        NaroWindowDialogMove {
            width: 420 + 2 * margins
            height: 260 + 2 * margins
            dialogTitle: "Rate us"
            Rectangle { objectName: "body"; anchors.fill: parent; color: "transparent" }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function openDialog(properties) {
            const dialog = createTemporaryObject(dialogComponent, root, properties || {})
            dialog.showWindowCenter(root.Window.window)
            dialog.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === dialog)
            wait(0)
            return dialog
        }

        function test_close_button_func_data() {
            return [
                { tag: "close button", act: d => mouseClick(findChild(d.contentItem, "dialogCloseButton")) },
                { tag: "Esc", act: d => keyClick(Qt.Key_Escape) },
            ]
        }

        // A screen's own close action runs once per click or key press; the dialog stays.
        function test_close_button_func(data) {
            root.closeCalls = 0
            const dialog = openDialog({ closeButtonFunc: () => root.closeCalls++ })
            data.act(dialog)
            tryCompare(root, "closeCalls", 1)
            data.act(dialog)
            tryCompare(root, "closeCalls", 2)
            wait(50)
            compare(root.closeCalls, 2)
            verify(dialog.visible)
        }

        // Without one, both hide the dialog and report nothing.
        function test_default_close(data) {
            const dialog = openDialog()
            const rejected = createTemporaryObject(spyComponent, root, { target: dialog, signalName: "rejected" })
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            compare(rejected.count, 0)
        }

        function test_accept_and_reject_data() {
            return [
                { tag: "accept", call: d => d.accept(), accepted: 1, rejected: 0 },
                { tag: "reject", call: d => d.reject(), accepted: 0, rejected: 1 },
            ]
        }

        function test_accept_and_reject(data) {
            const dialog = openDialog()
            const accepted = createTemporaryObject(spyComponent, root, { target: dialog, signalName: "accepted" })
            const rejected = createTemporaryObject(spyComponent, root, { target: dialog, signalName: "rejected" })
            data.call(dialog)
            verify(!dialog.visible)
            compare(accepted.count, data.accepted)
            compare(rejected.count, data.rejected)
        }

        function test_frame() {
            const dialog = openDialog()
            compare(dialog.margins, 8)
            compare(dialog.modality, Qt.WindowModal)
            const title = findChild(dialog.contentItem, "dialogTitleText")
            // 20 px inside the header, which is inset by the 8 px margin.
            compare(title.mapToItem(dialog.contentItem, 0, 0).x, 28)
            const header = findChild(dialog.contentItem, "dialogHeader")
            const content = findChild(dialog.contentItem, "dialogContent")
            compare(header.height, 48)
            tryCompare(content, "height", dialog.height - 16 - 48 - 49)
            dialog.headerLine = false
            compare(header.height, 48)
            dialog.footItem.visible = false
            tryCompare(content, "height", dialog.height - 16 - 48)
            // The content takes the declared children.
            compare(findChild(dialog.contentItem, "body").parent, content)
        }

        function test_center_parent_window() {
            const dialog = createTemporaryObject(dialogComponent, root)
            const parentWindow = { x: 100, y: 50, width: 600, height: 400 }
            dialog.centerParentWindow(parentWindow)
            compare(dialog.x, 100 + 300 - dialog.width / 2)
            compare(dialog.y, 50 + 200 - dialog.height / 2)
            verify(!dialog.visible)
        }
    }
}
