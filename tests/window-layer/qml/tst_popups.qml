import QtQuick
import QtQuick.Templates as T
import QtTest
import VelRecorderUtilsUI

// MPopup's centring and backdrop band; the popup message box's answers and its `done` result.
Rectangle {
    id: root
    width: 700
    height: 500
    color: "#FFFFFF"

    Item {
        id: corner
        x: 20
        y: 20
        MPopup {
            id: band
            width: 240
            height: 150
            modal: true
            widthModalBg: 300
        }
    }

    NaroMessageBoxPopup {
        id: popupBox
        messageText: "Remove the clip?"
    }

    SignalSpy { id: acceptedSpy; target: popupBox; signalName: "accepted" }
    SignalSpy { id: rejectedSpy; target: popupBox; signalName: "rejected" }

    TestCase {
        name: "Popups"
        when: windowShown

        function test_mpopup_centres_and_dims_a_band() {
            band.open()
            tryVerify(() => band.opened)
            // In the window's overlay, centred in the window rather than at its declared place.
            compare(band.parent, band.T.Overlay.overlay)
            compare(band.x, Math.round((root.width - band.width) / 2))
            compare(band.y, Math.round((root.height - band.height) / 2))
            tryCompare(band, "opacity", 1)
            const backdrop = findChild(band.parent, "modalBackdrop")
            verify(backdrop)
            compare(backdrop.width, 300)
            compare(backdrop.height, root.height)
            tryCompare(backdrop, "opacity", 1)
            const picture = grabImage(root)
            // Dimmed inside the band, untouched outside it.
            verify(picture.pixel(root.width / 2, 5).r < 0.9)
            compare(picture.pixel(20, 5), Qt.color("#FFFFFF"))
            band.close()
            // Both fade out together.
            tryVerify(() => band.opacity < 1 && backdrop.opacity < 1, 150)
            tryVerify(() => !band.visible)
        }

        function test_message_popup_data() {
            return [
                { tag: "accept", act: p => mouseClick(p.acceptButton), accepted: 1, rejected: 0, result: 0 },
                { tag: "reject by Escape", act: p => keyClick(Qt.Key_Escape), accepted: 0, rejected: 1, result: 0 },
                { tag: "done(2)", act: p => p.done(2), accepted: 0, rejected: 0, result: 2 },
            ]
        }

        function test_message_popup(data) {
            popupBox.result = 0
            popupBox.open()
            tryVerify(() => popupBox.opened)
            acceptedSpy.clear()
            rejectedSpy.clear()
            // A short message sits centred in the 131 px panel.
            compare(popupBox.height, Math.max(popupBox.centerBoxItem.implicitHeight, 131) + 2 * popupBox.contentMargins)
            compare(popupBox.centerBoxItem.width, 476 - 2 * popupBox.contentMargins)
            wait(0)
            data.act(popupBox)
            tryVerify(() => !popupBox.visible)
            compare(acceptedSpy.count, data.accepted)
            compare(rejectedSpy.count, data.rejected)
            compare(popupBox.result, data.result)
        }
    }
}
