import QtQuick
import QtTest
import VelRecorderUtilsUI

// NaroPopup's results and modality, and the rows of menus and lists.
Item {
    id: root
    width: 600
    height: 400

    property int screenAccepted: 0
    property int outsideClicks: 0

    MouseArea {
        id: behind
        anchors.fill: parent
        onClicked: root.outsideClicks++
    }

    Component {
        id: popupComponent
        NaroPopup {
            width: 200
            height: 120
            // Escape reaches a popup that has the focus.
            focus: true
            // A screen's own handler, which runs beside the popup's.
            onAccepted: root.screenAccepted++
        }
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function openPopup(properties) {
            const popup = createTemporaryObject(popupComponent, root, properties || {})
            verify(popup)
            popup.open()
            tryVerify(() => popup.opened)
            return popup
        }

        function test_results_data() {
            return [
                { tag: "done", call: p => p.done(2), result: 2, accepted: 0, rejected: 0 },
                { tag: "accept", call: p => p.accept(), result: 0, accepted: 1, rejected: 0 },
                { tag: "reject", call: p => p.reject(), result: 0, accepted: 0, rejected: 1 },
            ]
        }

        function test_results(data) {
            root.screenAccepted = 0
            const popup = openPopup()
            const accepted = signalSpy.createObject(root, { target: popup, signalName: "accepted" })
            const rejected = signalSpy.createObject(root, { target: popup, signalName: "rejected" })
            data.call(popup)
            tryVerify(() => !popup.visible)
            compare(popup.result, data.result)
            compare(accepted.count, data.accepted)
            compare(rejected.count, data.rejected)
            compare(root.screenAccepted, data.accepted)
            accepted.destroy()
            rejected.destroy()
        }

        // Modal unless closable: Escape and presses outside reach neither the popup nor the
        // window below it, with or without the dimming.
        function test_modality_data() {
            return [
                { tag: "modal", props: {}, closes: false, dims: true },
                { tag: "modal without dimming", props: { overlayVisible: false }, closes: false, dims: false },
                { tag: "closable", props: { isClosed: true }, closes: true, dims: false },
            ]
        }

        function test_modality(data) {
            root.outsideClicks = 0
            const popup = openPopup(data.props)
            compare(popup.modal, !data.closes)
            // Centred in the window's overlay.
            compare(popup.x, 200)
            compare(popup.y, 140)
            waitForRendering(root)
            const picture = grabImage(root.Window.contentItem)
            const corner = picture.pixel(20, 20)
            compare(corner.a < 1 || corner.r < 1 || corner.g < 1 || corner.b < 1, data.dims,
                    "corner " + corner)
            keyClick(Qt.Key_Escape)
            wait(50)
            compare(popup.visible, !data.closes)
            if (data.closes) {
                popup.open()
                tryVerify(() => popup.opened)
            }
            mouseClick(root, 20, 20)
            tryCompare(popup, "visible", !data.closes)
            if (!data.closes)
                compare(root.outsideClicks, 0)
            popup.close()
            tryVerify(() => !popup.visible)
        }

        function test_panel_inset_follows_layer() {
            // The test's X server runs no compositing manager, so the theme starts without layers.
            NaroTheme.layerEnable = true
            const popup = openPopup()
            const panel = popup.background.children[0]
            compare(popup.contentMargins, 8)
            compare(panel.width, popup.width - 16)
            compare(panel.radius, 12)
            compare(panel.color, Qt.color(NaroTheme.aideAltColor))
            // The shadow while shown; no effect kept for a closed popup.
            verify(panel.layer.enabled)
            popup.close()
            tryVerify(() => !popup.visible)
            verify(!panel.layer.enabled)
            NaroTheme.layerEnable = false
            compare(popup.contentMargins, 0)
            compare(panel.width, popup.width)
            NaroTheme.layerEnable = true
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
