import QtQuick
import QtTest
import VelRecorderUtilsUI

// Loads every control without a single warning and keeps pictures of each palette: one with a
// button hovered, a field focused and a combo box open, and one with every control hovered.
Item {
    id: root
    width: 1000
    height: 720

    // Pictures of hovered controls laid over the gallery at their places.
    Item {
        id: hoverSheet
        width: root.width
        height: root.height
        z: 1
    }
    Component {
        id: patchComponent
        Image {}
    }

    TestCase {
        name: "ControlsGallery"
        when: windowShown

        function grabInto(gallery, file) {
            mouseMove(gallery.hoverTarget, 5, 5)
            gallery.focusedField.forceActiveFocus()
            gallery.openCombo.popup.open()
            tryCompare(gallery.openCombo.popup, "opacity", 1.0)
            // The eased scale can settle a hair below 1 (0.9999999999998 seen under load).
            tryVerify(() => Math.abs(gallery.openCombo.popup.scale - 1.0) < 1e-6)
            waitForRendering(root, 500)
            const picture = grabImage(root.Window.contentItem)
            compare(picture.width, root.width)
            picture.save(testOutputDir + "/" + file)  // throws when it cannot write
            gallery.openCombo.popup.close()
            tryCompare(gallery.openCombo.popup, "visible", false)
            return picture
        }

        // The controls of the gallery's rows, menu rows one by one; not the captions.
        function controlsOf(gallery) {
            const found = []
            const rows = gallery.children[0].children
            for (let r = 0; r < rows.length; ++r) {
                const cells = rows[r].children
                for (let c = 1; c < cells.length; ++c) {
                    if (String(cells[c]).startsWith("QQuickColumn")) {
                        for (let i = 0; i < cells[c].children.length; ++i)
                            found.push(cells[c].children[i])
                    } else {
                        found.push(cells[c])
                    }
                }
            }
            return found
        }

        // Hovers each control in turn, keeps a picture of it and lays the pictures over the
        // controls, so one grab shows every hover look of the palette.
        function grabHovered(gallery, file) {
            const controls = controlsOf(gallery)
            verify(controls.length > 60, "controls found: " + controls.length)
            const patches = []
            for (const control of controls) {
                mouseMove(control, control.width / 2, control.height / 2)
                // The gradient button fades to its hover opacity.
                if (control.iconFont !== undefined && control.enabled)
                    tryCompare(control.background, "opacity", 0.9, 2000)
                const at = control.mapToItem(hoverSheet, 0, 0)
                // A grab leaves out the item's own opacity.
                const patch = patchComponent.createObject(hoverSheet, {
                    x: at.x, y: at.y, width: control.width, height: control.height,
                    opacity: control.opacity })
                // The grab result lives only as long as its callback runs.
                verify(control.grabToImage(result => patch.source = result.url))
                // Polled finer than tryCompare does: the grab is ready with the next frame.
                const deadline = Date.now() + 5000
                while (patch.status !== Image.Ready && Date.now() < deadline)
                    wait(5)
                compare(patch.status, Image.Ready)
                patches.push({ control: control, opacity: control.opacity, patch: patch })
            }
            mouseMove(root, root.width - 1, root.height - 1)
            // Only the hovered pictures show where the controls are.
            for (const p of patches)
                p.control.opacity = 0
            waitForRendering(root, 1000)
            const picture = grabImage(root.Window.contentItem)
            picture.save(testOutputDir + "/" + file)
            // The pictures show the hover looks: a "warning" button's hover fill, in both palettes.
            const warning = controls.find(c => c.state === "warning" && c.enabled && !c.checked)
            const edge = warning.mapToItem(root, 4, warning.height / 2)
            compare(picture.pixel(edge.x, edge.y), Qt.color("#FF6161"))
            for (const p of patches) {
                p.control.opacity = p.opacity
                p.patch.destroy()
            }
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
            grabHovered(gallery, "gallery-hovered-light.png")
            NaroTheme.currentTheme = 0
            const dark = grabInto(gallery, "gallery-dark.png")
            compare(dark.pixel(2, 2), Qt.color("#0A0A0A"))
            grabHovered(gallery, "gallery-hovered-dark.png")
            NaroTheme.currentTheme = 1
        }
    }
}
