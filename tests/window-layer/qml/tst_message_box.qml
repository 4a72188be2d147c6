import QtQuick
import QtTest
import VelRecorderUtilsUI

// NaroMessageBox: each answer reported once and before the window hides, Escape and the close
// button only where a reject button exists, and the height rule. (That the box blocks the
// program's other windows is tried with real clicks in tst_window_input.)
Item {
    id: root
    width: 700
    height: 500

    property var visibleWhenAccepted: []

    Component {
        id: boxComponent
        NaroMessageBox {
            messageText: "Delete the recording?"
            subMessageText: "The file is removed from the disk."
            // A screen that answers again from inside the answer's handler.
            onAccepted: {
                root.visibleWhenAccepted.push(visible)
                accept()
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "MessageBox"
        when: windowShown

        function openBox(properties) {
            const box = createTemporaryObject(boxComponent, root, properties || {})
            box.showWindowCenter(root.Window.window)
            box.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === box)
            return box
        }

        function spies(box) {
            return {
                accepted: createTemporaryObject(spyComponent, root, { target: box, signalName: "accepted" }),
                rejected: createTemporaryObject(spyComponent, root, { target: box, signalName: "rejected" }),
                closed: createTemporaryObject(spyComponent, root, { target: box, signalName: "messageClosed" }),
            }
        }

        function test_answers_data() {
            return [
                { tag: "Escape", act: b => keyClick(Qt.Key_Escape), accepted: 0, rejected: 1, closed: 0 },
                { tag: "reject button", act: b => mouseClick(b.centerBoxItem.rejectButton), accepted: 0, rejected: 1, closed: 0 },
                { tag: "accept button", act: b => mouseClick(b.acceptButton), accepted: 1, rejected: 0, closed: 0 },
                { tag: "accept button twice", act: b => { mouseClick(b.acceptButton); mouseClick(b.acceptButton) }, accepted: 1, rejected: 0, closed: 0 },
                { tag: "close button as reject", props: { "centerBoxItem.titleVisible": true },
                  act: b => mouseClick(b.centerBoxItem.closeButton), accepted: 0, rejected: 1, closed: 0 },
                { tag: "close button as close", props: { "centerBoxItem.titleVisible": true, closeButtonIsReject: false },
                  act: b => mouseClick(b.centerBoxItem.closeButton), accepted: 0, rejected: 0, closed: 1 },
            ]
        }

        function test_answers(data) {
            root.visibleWhenAccepted = []
            const box = openBox()
            for (const key in data.props || {}) {
                const path = key.split(".")
                const owner = path.length === 2 ? box[path[0]] : box
                owner[path[path.length - 1]] = data.props[key]
            }
            box.customData = { project: 7 }
            const s = spies(box)
            // The buttons take input from the second event-loop turn on.
            wait(0)
            data.act(box)
            tryVerify(() => !box.visible)
            wait(50)
            compare(s.accepted.count, data.accepted)
            compare(s.rejected.count, data.rejected)
            compare(s.closed.count, data.closed)
            if (data.accepted)
                compare(root.visibleWhenAccepted, [true])
            compare(box.customData.project, 7)
        }

        // An "OK" box: only its accept button answers.
        function test_ok_only_box() {
            const box = openBox({ cancelButtonVisible: false, acceptText: "OK" })
            box.centerBoxItem.titleVisible = true
            const s = spies(box)
            wait(0)
            verify(!box.centerBoxItem.closeButton.visible)
            verify(!box.centerBoxItem.rejectButton.visible)
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(box.visible)
            compare(s.rejected.count, 0)
            // The accept button alone sits in the middle.
            const button = box.acceptButton
            const centre = button.mapToItem(box.contentItem, button.width / 2, 0).x
            fuzzyCompare(centre, box.width / 2, 1)
            mouseClick(button)
            tryVerify(() => !box.visible)
            compare(s.accepted.count, 1)
        }

        // The text wraps at the box's own width before the window has its size, so the box
        // opens at its final height instead of growing or shrinking once it is on the screen.
        function test_height_final_before_it_shows() {
            const box = createTemporaryObject(boxComponent, root, {
                messageText: "Confirm deletion? No recovery is possible after deletion.",
                subMessageText: ""
            })
            const before = box.height
            box.showWindowCenter(root.Window.window)
            tryCompare(box.contentItem, "width", box.width)
            tryCompare(box.contentItem, "height", box.height)
            waitForRendering(box.contentItem)
            compare(box.height, before)
            compare(box.centerBoxItem.message.lineCount, 1)
        }

        function test_height_rule_data() {
            return [
                { tag: "message and sub-message", props: {} },
                { tag: "no sub-message", props: { subMessageText: "" } },
                { tag: "short, no icon", props: { subMessageText: "", imageSource: "" }, icon: false },
            ]
        }

        function test_height_rule(data) {
            const box = openBox(data.props)
            const item = box.centerBoxItem
            if (data.icon === false)
                findChild(item, "messageIcon").visible = false
            const message = item.message
            const sub = item.subMessage
            const expected = 44 + (data.icon === false ? 0 : 56) + message.implicitHeight + 8
                             + (sub.text !== "" ? sub.implicitHeight + 8 : 0) + 58
            compare(item.implicitHeight, expected)
            tryCompare(box, "height", Math.max(expected, 131) + 2 * box.margins)
            compare(sub.visible, sub.text !== "")
        }
    }
}
