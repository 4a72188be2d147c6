import QtQuick
import QtQuick.Window
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Loads every widget and keeps a picture of the gallery with each shipped set in force, the
// palette of the theme core following it.
Item {
    id: root
    width: 1200
    height: 820

    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }
    FontLoader { id: semibold; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }

    Component {
        id: galleryComponent
        Gallery {}
    }

    TestCase {
        name: "WidgetGallery"
        when: windowShown

        function test_gallery_data() {
            return [
                { tag: "Light", theme: "Light", palette: 1, file: "widgets_light.png" },
                { tag: "Dark", theme: "Dark", palette: 0, file: "widgets_dark.png" },
            ]
        }

        function test_gallery(data) {
            NaroTheme.currentTheme = data.palette
            TThemeManager.appTheme = data.theme
            const gallery = createTemporaryObject(galleryComponent, root)
            verify(gallery)
            gallery.popup.open()
            gallery.toolTip.open()
            tryCompare(gallery.popup, "opacity", 1.0)
            tryCompare(gallery.toolTip, "visible", true)
            waitForRendering(gallery, 2000)
            const picture = grabImage(root)
            compare(picture.width, Math.round(root.width * Screen.devicePixelRatio))
            const scaled = Screen.devicePixelRatio !== 1 ? "_scaled" : ""
            picture.save(testOutputDir + "/" + data.file.replace(".png", scaled + ".png"))
            gallery.popup.close()
            gallery.toolTip.close()
        }
    }
}
