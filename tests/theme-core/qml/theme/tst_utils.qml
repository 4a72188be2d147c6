import QtQuick
import QtTest
import VelRecorderUtilsUI

Item {
    id: root
    width: 200
    height: 200

    // Windows as the placement functions see them.
    Component {
        id: fakeWindow
        QtObject {
            property real x
            property real y
            property real width
            property real height
            property var screen
            property bool raised: false
            property bool shown: false
            function raise() { raised = true }
            function show() { shown = true }
        }
    }

    Repeater {
        id: loadedImages
        model: []
        delegate: Image {
            source: NaroUtilsFunc.transResPath(modelData)
        }
    }

    TestCase {
        name: "NaroUtilsFunc"
        when: windowShown

        // Side by side: 1920 x 1080 at ratio 1, then 1280 x 720 at ratio 1.5 to its right.
        readonly property var sideBySide: [
            { virtualX: 0, virtualY: 0, width: 1920, height: 1080, devicePixelRatio: 1, desktopAvailableHeight: 1080 },
            { virtualX: 1920, virtualY: 0, width: 1280, height: 720, devicePixelRatio: 1.5, desktopAvailableHeight: 1080 }
        ]
        readonly property var stacked: [
            { virtualX: 0, virtualY: 0, width: 1920, height: 1080, devicePixelRatio: 1, desktopAvailableHeight: 2120 },
            { virtualX: 0, virtualY: 1080, width: 1920, height: 1080, devicePixelRatio: 1, desktopAvailableHeight: 2120 }
        ]

        function cleanup() {
            NaroUtilsFunc.screenOverride = null
            NaroUtilsFunc.clockOverride = null
        }

        function compareRect(actual, expected, what) {
            compare([actual.x, actual.y, actual.width, actual.height],
                    [expected.x, expected.y, expected.width, expected.height], what)
        }

        function test_ms_to_hour_string_data() {
            return [
                { tag: "zero", ms: 0, showHour: false, text: "00:00" },
                { tag: "under a minute with hours", ms: 59999, showHour: true, text: "00:00:59" },
                { tag: "one hour", ms: 3600000, showHour: false, text: "01:00:00" },
                { tag: "minutes", ms: 123456, showHour: false, text: "02:03" },
                { tag: "hundred hours", ms: 360000000, showHour: false, text: "100:00:00" }
            ]
        }

        function test_ms_to_hour_string(row) {
            compare(NaroUtilsFunc.msToHourString(row.ms, row.showHour), row.text)
        }

        function test_format_bytes_data() {
            return [
                { tag: "zero", bytes: 0, decimals: undefined, text: "0 B" },
                { tag: "1536", bytes: 1536, decimals: undefined, text: "1.5 KB" },
                { tag: "1 MiB", bytes: 1048576, decimals: undefined, text: "1 MB" },
                { tag: "1000000, one decimal", bytes: 1000000, decimals: 1, text: "976.6 KB" },
                { tag: "1023", bytes: 1023, decimals: undefined, text: "1023 B" },
                { tag: "GiB", bytes: 3 * 1024 * 1024 * 1024, decimals: 2, text: "3 GB" }
            ]
        }

        function test_format_bytes(row) {
            const text = row.decimals === undefined ? NaroUtilsFunc.formatBytes(row.bytes)
                                                    : NaroUtilsFunc.formatBytes(row.bytes, row.decimals)
            compare(text, row.text)
        }

        function test_option_lists() {
            compare(NaroUtilsFunc.getBgImageSuffix(), ["jpg", "png", "jpeg", "bmp", "webp"])
            compare(NaroUtilsFunc.getFileBgImageSuffix(), "(*.jpg *.png *.jpeg *.bmp *.webp)")
            compare(NaroUtilsFunc.getExportFormatList(), ["MP4"])
            compare(NaroUtilsFunc.getExportResolutionList(), ["Original", "4K", "2K", "1080P", "720P"])
            compare(NaroUtilsFunc.getExportFrameRateList(),
                    ["60FPS", "50FPS", "30FPS", "25FPS", "24FPS", "20FPS", "10FPS"])
            compare(NaroUtilsFunc.getExportQualityList(), ["Best", "High", "Medium", "Low"])
        }

        function test_is_valid_url_data() {
            return [
                { tag: "http", url: "http://example.com", valid: true },
                { tag: "https with path", url: "HTTPS://example.com/a?b=c#d", valid: true },
                { tag: "two characters", url: "http://ab", valid: true },
                { tag: "nothing after slashes", url: "https://", valid: false },
                { tag: "one character", url: "http://a", valid: false },
                { tag: "ftp", url: "ftp://example.com", valid: false },
                { tag: "space", url: "http://exa mple.com", valid: false },
                { tag: "starts with dot", url: "http://.example.com", valid: false },
                { tag: "local path", url: "/home/u/a.png", valid: false }
            ]
        }

        function test_is_valid_url(row) {
            compare(NaroUtilsFunc.isValidURL(row.url), row.valid)
        }

        function test_ago_time_data() {
            // "now" is 15 June 2024, 12:00 local time.
            const now = new Date(2024, 5, 15, 12, 0, 0)
            const at = date => Math.floor(date.getTime() / 1000)
            return [
                { tag: "30 s ago", now: now, created: at(new Date(2024, 5, 15, 11, 59, 30)), text: "Just now" },
                { tag: "later today", now: now, created: at(new Date(2024, 5, 15, 18, 0, 0)), text: "Just now" },
                { tag: "5 min ago", now: now, created: at(new Date(2024, 5, 15, 11, 55, 0)), text: "5min ago" },
                { tag: "2 h 59 min ago", now: now, created: at(new Date(2024, 5, 15, 9, 1, 0)), text: "2h ago" },
                { tag: "yesterday", now: now, created: at(new Date(2024, 5, 14, 23, 59, 0)), text: "06-14" },
                { tag: "earlier this year", now: now, created: at(new Date(2024, 0, 2, 8, 0, 0)), text: "01-02" },
                { tag: "last year", now: now, created: at(new Date(2023, 11, 31, 23, 0, 0)), text: "2023-12-31" }
            ]
        }

        function test_ago_time(row) {
            NaroUtilsFunc.clockOverride = row.now
            compare(NaroUtilsFunc.getAgoTimeString(row.created), row.text)
        }

        function test_timestamp_to_string() {
            const stamp = Math.floor(new Date(2024, 2, 1, 9, 5, 7).getTime() / 1000)
            compare(NaroUtilsFunc.timestampToString(stamp, "yyyy-MM-dd hh:mm:ss"), "2024-03-01 09:05:07")
            compare(NaroUtilsFunc.timestampToString(stamp, "dd.MM. (yyyy)"), "01.03. (2024)")
        }

        function test_logical_and_pixel_rectangles() {
            NaroUtilsFunc.screenOverride = sideBySide
            const second = sideBySide[1]
            const pixel = NaroUtilsFunc.logicalToPixel(Qt.rect(2020, 100, 200, 100), second)
            compareRect(pixel, Qt.rect(2070, 150, 300, 150), "logicalToPixel")
            compareRect(NaroUtilsFunc.pixelToLogical(pixel), Qt.rect(2020, 100, 200, 100), "pixelToLogical")
            compareRect(NaroUtilsFunc.globalRectToScreenRect(pixel), Qt.rect(150, 150, 300, 150),
                        "globalRectToScreenRect")
            compareRect(NaroUtilsFunc.globalRectToScreenRect(Qt.rect(10, 20, 30, 40), second),
                        Qt.rect(-1910, 20, 30, 40), "given screen")
            compareRect(NaroUtilsFunc.logicalToPixel(Qt.rect(1, 2, 3, 4), null), Qt.rect(1, 2, 3, 4), "no screen")
            compareRect(NaroUtilsFunc.getScreenPixelRect(1), Qt.rect(1920, 0, 1920, 1080), "pixel rect")
            compareRect(NaroUtilsFunc.getScreenPixelRect(2), Qt.rect(0, 0, 0, 0), "beyond the list")
            compareRect(NaroUtilsFunc.getAllScreenRect(), Qt.rect(0, 0, 3200, 1080), "all screens")
            compareRect(NaroUtilsFunc.getRealScreenPixel({ virtualX: 5, virtualY: 6, width: 1707, height: 960, devicePixelRatio: 1.5 }),
                        Qt.rect(5, 6, 2560, 1440), "whole pixels")
        }

        function test_screen_for_point_data() {
            return [
                { tag: "shared edge", screens: "sideBySide", point: Qt.point(1920, 500), isPixel: false, index: 0 },
                { tag: "second screen", screens: "sideBySide", point: Qt.point(2500, 100), isPixel: false, index: 1 },
                // 3000 x 1000 is below the second screen logically but on it in pixels.
                { tag: "pixel size", screens: "sideBySide", point: Qt.point(3000, 1000), isPixel: true, index: 1 },
                { tag: "level with the lower", screens: "stacked", point: Qt.point(2500, 1500), isPixel: false, index: 1 },
                { tag: "level with neither", screens: "stacked", point: Qt.point(2500, 2500), isPixel: false, index: 0 }
            ]
        }

        function test_screen_for_point(row) {
            const screens = this[row.screens]
            NaroUtilsFunc.screenOverride = screens
            compare(NaroUtilsFunc.getScreenForPoint(row.point, row.isPixel), screens[row.index])
        }

        function test_device_pixel_ratio() {
            compare(NaroUtilsFunc.devicePixelRatio(null), 1.0)
            compare(NaroUtilsFunc.devicePixelRatio(undefined), 1.0)
            compare(NaroUtilsFunc.devicePixelRatio({ devicePixelRatio: 0 }), 1.0)
            compare(NaroUtilsFunc.devicePixelRatio({}), 1.0)
            compare(NaroUtilsFunc.devicePixelRatio({ devicePixelRatio: 2 }), 2)
            // The real screens too.
            verify(NaroUtilsFunc.devicePixelRatio(Qt.application.screens[0]) > 0)
        }

        function test_dock_height() {
            NaroUtilsFunc.screenOverride = [
                { virtualX: 0, virtualY: 0, width: 1920, height: 1080, devicePixelRatio: 1, desktopAvailableHeight: 1040 }
            ]
            compare(NaroUtilsFunc.getDockHeight(), 40)
            NaroUtilsFunc.screenOverride = sideBySide
            compare(NaroUtilsFunc.getDockHeight(), 12)
            compare(NaroUtilsFunc.getDockHeight(5), 5)
        }

        function test_show_bottom_of_a_whole_screen() {
            NaroUtilsFunc.screenOverride = sideBySide
            const window = createTemporaryObject(fakeWindow, root,
                                                 { x: 0, y: 0, width: 400, height: 100, screen: sideBySide[0] })
            NaroUtilsFunc.showBottom(Qt.rect(0, 0, 1920, 1080), window, 40)
            compare([window.x, window.y], [760, 940])
            compare(window.y + window.height, 1080 - 40)
            verify(window.raised && window.shown)
        }

        function test_show_bottom_moves_to_the_rectangles_screen() {
            NaroUtilsFunc.screenOverride = sideBySide
            const window = createTemporaryObject(fakeWindow, root,
                                                 { x: 100, y: 100, width: 200, height: 50, screen: sideBySide[0] })
            // A button near the bottom of the second screen: no room below, so above it.
            NaroUtilsFunc.showBottom(Qt.rect(3000, 690, 100, 20), window, 10, false, false)
            compare([window.x, window.y, window.width, window.height], [2950, 630, 200, 50])
            verify(!window.raised)
            verify(window.shown)
            // Room below: centred under it, clamped to the screen's left edge.
            NaroUtilsFunc.showBottom(Qt.rect(1930, 100, 20, 20), window, 4)
            compare([window.x, window.y], [1920, 124])
        }

        function test_show_bottom_without_a_screen_does_nothing() {
            const window = createTemporaryObject(fakeWindow, root, { x: 1, y: 2, width: 3, height: 4, screen: null })
            NaroUtilsFunc.showBottom(Qt.rect(0, 0, 10, 10), window)
            compare([window.x, window.y, window.shown], [1, 2, false])
        }

        function test_window_in_screen() {
            const screen = sideBySide[0]
            const window = createTemporaryObject(fakeWindow, root,
                                                 { x: 1800, y: 10, width: 400, height: 100, screen: screen })
            NaroUtilsFunc.checkWindowOutScreen(window)
            compare([window.x, window.y], [760, 490])
            NaroUtilsFunc.checkWindowOutScreen(window)
            compare([window.x, window.y], [760, 490])
            window.x = -30
            window.y = -20
            NaroUtilsFunc.showInScreen(window)
            compare([window.x, window.y], [0, 0])
            NaroUtilsFunc.showCenter(Qt.rect(100, 100, 1000, 500), window)
            compare([window.x, window.y, window.width, window.height], [400, 300, 400, 100])
        }

        function test_rectangle_helpers() {
            compare(NaroUtilsFunc.normalizedRect(Qt.rect(10, 20, -5, -8)), { x: 5, y: 12, width: 5, height: 8 })
            compare(NaroUtilsFunc.getRectCenterPoint(Qt.rect(10, 20, 30, 40)), Qt.point(25, 40))
            verify(NaroUtilsFunc.isPointInRect(Qt.point(40, 60), Qt.rect(10, 20, 30, 40)))
            verify(!NaroUtilsFunc.isPointInRect(Qt.point(40.5, 60), Qt.rect(10, 20, 30, 40)))
            verify(NaroUtilsFunc.rectContainsRect(Qt.rect(0, 0, 100, 100), Qt.rect(0, 0, 100, 100)))
            verify(!NaroUtilsFunc.rectContainsRect(Qt.rect(0, 0, 100, 100), Qt.rect(1, 0, 100, 100)))
        }

        function test_paths_and_urls_data() {
            return [
                { tag: "empty", path: "", url: "" },
                { tag: "resource", path: "qrc:/VelRecorderUtilsUI/a.png", url: "qrc:/VelRecorderUtilsUI/a.png" },
                { tag: "web", path: "https://example.com/a.png", url: "https://example.com/a.png" },
                { tag: "already a file URL", path: "file:///tmp/a.png", url: "file:///tmp/a.png" },
                { tag: "local path", path: "/home/u/a b.png", url: "file:///home%2Fu%2Fa%20b.png" },
                { tag: "network path", path: "//server/share/a.png", url: "file:%2F%2Fserver%2Fshare%2Fa.png" },
                { tag: "unicode", path: "/tmp/é#%.png", url: "file:///tmp%2F%C3%A9%23%25.png" }
            ]
        }

        function test_paths_and_urls(row) {
            compare(NaroUtilsFunc.transResPath(row.path), row.url)
            if (row.path.startsWith("/") && !row.path.startsWith("//"))
                compare(QmlHelper.urlDecode(NaroUtilsFunc.transLocalPath(row.url)), row.path)
        }

        function test_local_path() {
            compare(NaroUtilsFunc.transLocalPath("file:///tmp/a%20b"), "/tmp/a%20b")
            compare(NaroUtilsFunc.transLocalPath(Qt.resolvedUrl("file:///tmp/x")), "/tmp/x")
            compare(NaroUtilsFunc.transLocalPath("qrc:/file://x"), "qrc:/file://x")
            compare(NaroUtilsFunc.pathHead(), "file://")
            compare(NaroUtilsFunc.isWinOS(), false)
            compare(QmlHelper.urlEncode("AZaz09-._~ /:"), "AZaz09-._~%20%2F%3A")
            compare(QmlHelper.urlDecode("%C3%A9%2F%20"), "é/ ")
        }

        // Image sources made by transResPath load, whatever the file name holds.
        function test_encoded_paths_load() {
            const names = ["a b.png", "100%.png", "#hash.png", "café.png", "dir é #1/x%20y.png"]
            loadedImages.model = names.map(name => fixtureDir + "/" + name)
            compare(loadedImages.count, names.length)
            for (let i = 0; i < names.length; ++i)
                tryCompare(loadedImages.itemAt(i), "status", Image.Ready, 5000, names[i])
            compare(loadedImages.itemAt(0).implicitWidth, 8)
        }
    }
}
