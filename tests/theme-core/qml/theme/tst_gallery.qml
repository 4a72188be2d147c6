import QtQuick
import QtTest
import VelRecorderUtilsUI

// Loads every type without a single warning and keeps a picture of each palette.
Item {
    id: root
    width: 960
    height: 660

    TestCase {
        name: "Gallery"
        when: windowShown

        function grabInto(gallery, file) {
            for (const image of gallery.images)
                tryCompare(image, "status", Image.Ready)
            waitForRendering(gallery, 500)
            const picture = grabImage(gallery)
            compare(picture.width, gallery.width)
            picture.save(testOutputDir + "/" + file)  // throws when it cannot write
            return picture
        }

        function test_gallery_in_both_palettes() {
            failOnWarning(/.*/)
            const component = Qt.createComponent("Gallery.qml")
            compare(component.status, Component.Ready, component.errorString())
            const gallery = createTemporaryObject(component, root, { fixtureDir: fixtureDir })
            verify(gallery)
            // MRoundShape takes "normal" one turn after completion.
            wait(0)

            const light = grabInto(gallery, "gallery-light.png")
            compare(light.pixel(2, 2), Qt.color("#FFFFFF"))
            NaroTheme.currentTheme = 0
            const dark = grabInto(gallery, "gallery-dark.png")
            compare(dark.pixel(2, 2), Qt.color("#0A0A0A"))
            NaroTheme.currentTheme = 1
        }
    }
}
