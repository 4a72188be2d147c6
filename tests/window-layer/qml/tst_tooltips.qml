import QtQuick
import QtTest
import VelRecorderUtilsUI

// Tooltips: the bubble flips above or below to fit the window and its triangle keeps pointing
// at the parent when the window pushes the bubble sideways (checked on the drawn pixels).
Rectangle {
    id: root
    width: 700
    height: 500
    color: "#FFFFFF"

    Rectangle {
        id: target
        width: 40
        height: 30
        color: "#CCCCCC"
        NaroToolTipTriangle {
            id: bubble
            text: "Microphone is off"
            centerBackground.color: "#FF0000"
        }
        NaroToolTip {
            id: plain
        }
    }

    TestCase {
        name: "ToolTips"
        when: windowShown

        function init() {
            if (bubble.visible)
                hideBubble()
            bubble.text = "Microphone is off"
        }

        function showBubble() {
            bubble.visible = true
            tryVerify(() => bubble.opened, 3000)
        }

        function hideBubble() {
            bubble.visible = false
            tryVerify(() => !bubble.visible)
        }

        // x of the middle of the red run in row y, -1 when the row has none.
        function redCentre(picture, y, from, to) {
            let first = -1, last = -1
            for (let x = Math.max(0, from); x < Math.min(picture.width, to); ++x) {
                const p = picture.pixel(x, y)
                if (p.r > 0.9 && p.g < 0.2 && p.b < 0.2) {
                    if (first < 0)
                        first = x
                    last = x
                }
            }
            return first < 0 ? -1 : (first + last + 1) / 2
        }

        function test_flips_near_the_bottom_and_back() {
            target.x = 300
            target.y = root.height - target.height - 10
            bubble.alignment = Qt.AlignBottom
            showBubble()
            compare(bubble.alignment, Qt.AlignTop)
            verify(bubble.y < 0)
            // The triangle is drawn under the bubble, pointing down at the button.
            const picture = grabImage(root)
            const tipRow = Math.round(target.y - 4 - 3)
            const centre = target.x + target.width / 2
            verify(redCentre(picture, tipRow, centre - 20, centre + 20) > 0, "triangle tip row")
            hideBubble()

            // Near the top it comes back below, and stays there while it fits.
            target.y = 5
            showBubble()
            compare(bubble.alignment, Qt.AlignBottom)
            verify(bubble.y > 0)
            hideBubble()
            target.y = 200
            showBubble()
            compare(bubble.alignment, Qt.AlignBottom)
            hideBubble()
        }

        function test_triangle_follows_overflow_data() {
            return [
                { tag: "right edge", x: root.width - 30 },
                { tag: "left edge", x: -10 },
                { tag: "inside", x: 300 },
            ]
        }

        function test_triangle_follows_overflow(data) {
            target.x = data.x
            target.y = 100
            bubble.alignment = Qt.AlignBottom
            bubble.text = "A longer explanation of why the device is unavailable"
            showBubble()
            const centreX = target.mapToItem(root, target.width / 2, 0).x
            const half = bubble.width / 2
            const overflow = centreX + half > root.width ? centreX + half - root.width
                           : centreX - half < 0 ? centreX - half : 0
            const popupX = bubble.contentItem.parent.mapToItem(root, 0, 0).x
            fuzzyCompare(bubble.horizontalOffset, overflow - 2, 1)
            // The bubble stays 2 px inside the window.
            verify(popupX >= 2 && popupX + bubble.width <= root.width - 2)
            const picture = grabImage(root)
            const tipRow = Math.round(target.y + target.height + 4 + 3)
            const drawn = redCentre(picture, tipRow, popupX, popupX + bubble.width)
            fuzzyCompare(drawn, popupX + bubble.width / 2 + overflow, 1.5)
        }

        function test_plain_tooltip_size() {
            plain.text = "x"
            plain.font.pixelSize = 6
            compare(plain.implicitHeight, 20)
            plain.font.pixelSize = 12
            plain.text = "W".repeat(80)
            compare(plain.implicitWidth, 300 + 16)
            plain.visible = true
            tryVerify(() => plain.opened, 3000)
            verify(plain.height > 30, "wrapped: " + plain.height)
            plain.visible = false
            tryVerify(() => !plain.visible)
            // Shown and hidden again within the delay: nothing appears.
            plain.visible = true
            plain.visible = false
            wait(600)
            verify(!plain.opened)
        }
    }
}
