import QtQuick
import QtTest
import VelRecorderUtilsUI

// Loads every control without a single warning and keeps a picture of each palette, with one
// button hovered, a field focused and a combo box open.
Item {
    id: root
    width: 1000
    height: 720

    TestCase {
        name: "ControlsGallery"
        when: windowShown

        function grabInto(gallery, file) {
            mouseMove(gallery.hoverTarget, 5, 5)
            gallery.focusedField.forceActiveFocus()
            gallery.openCombo.popup.open()
            tryCompare(gallery.openCombo.popup, "opacity", 1.0)
            tryVerify(() => gallery.openCombo.popup.scale === 1.0)
            waitForRendering(root, 500)
            const picture = grabImage(root.Window.contentItem)
            compare(picture.width, root.width)
            picture.save(testOutputDir + "/" + file)  // throws when it cannot write
            gallery.openCombo.popup.close()
            tryCompare(gallery.openCombo.popup, "visible", false)
            return picture
        }

        function test_gallery_in_both_palettes() {
            failOnWarning(/.*/)
            const component = Qt.createComponent("Gallery.qml")
            compare(component.status, Component.Ready, component.errorString())
            const gallery = createTemporaryObject(component, root)
            verify(gallery)
            // The buttons take input from the second event-loop turn on.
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
