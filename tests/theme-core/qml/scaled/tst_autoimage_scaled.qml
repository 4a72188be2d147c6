import QtQuick
import QtTest
import VelRecorderUtilsUI

// Runs with QT_SCALE_FACTOR=1.5: the auto image decodes at the screen's ratio.
Item {
    id: root
    width: 200
    height: 100

    NaroAutoImage {
        id: autoImage
        source: "file://" + fixtureDir + "/square.png"
    }

    NaroAutoImage {
        id: sized
        width: 64
        height: 64
        source: "file://" + fixtureDir + "/square.png"
    }

    TestCase {
        name: "NaroAutoImageScaled"
        when: windowShown

        function test_decodes_at_the_screen_ratio() {
            compare(autoImage._scale, 1.5)
            tryCompare(autoImage, "status", Image.Ready)
            const image = autoImage.children[0]
            compare(image.sourceSize, Qt.size(24, 24))
            // The 96 x 96 picture was decoded at 24 x 24, not at its own size.
            compare(image.implicitWidth, 24)
            compare(image.implicitHeight, 24)
            compare(autoImage.width, 16)
        }

        function test_decoding_size_follows_the_implicit_size() {
            tryCompare(sized, "status", Image.Ready)
            compare(sized.children[0].sourceSize, Qt.size(24, 24))
        }
    }
}
