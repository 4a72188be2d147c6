pragma Singleton
import QtQuick
import VelRecorderUtilsUI

// Plain helper functions for screens: window placement on the right screen, screen lookup,
// logical <-> pixel rectangles, time and size texts, paths <-> file URLs, export option lists.
// Pixel rectangles keep each screen's top-left corner at its logical position and measure
// everything inside the screen in device pixels.
QtObject {
    id: utils

    // The screens every function reads, in the platform's order. Tests put plain objects with
    // virtualX, virtualY, width, height, devicePixelRatio and desktopAvailableHeight here;
    // null means the application's own screens.
    property var screenOverride: null
    // "Now" for getAgoTimeString; tests fix it with a Date, null means the clock.
    property var clockOverride: null

    function screens() {
        return screenOverride !== null ? screenOverride : Qt.application.screens
    }

    function screenGeometry(tScreen) {
        return Qt.rect(tScreen.virtualX, tScreen.virtualY, tScreen.width, tScreen.height)
    }

    // Window placement.

    function showBottom(rect, window, spacing = 0, isBootomTop = true, isRaise = true) {
        const center = utils.getRectCenterPoint(rect)
        let current = window.screen
        if (!current)
            return
        const target = utils.getScreenForPoint(center, false)
        if (!target)
            return
        if (target.virtualX !== current.virtualX || target.virtualY !== current.virtualY) {
            const width = window.width
            const height = window.height
            window.x = target.virtualX + (target.width - width) / 2
            window.y = target.virtualY + (target.height - height) / 2
            window.width = width
            window.height = height
            current = target
        }
        const area = utils.screenGeometry(current)
        let targetX = rect.x + rect.width / 2 - window.width / 2
        let targetY = rect.y + rect.height + spacing
        targetX = Math.min(targetX, area.x + area.width - window.width)
        targetX = Math.max(targetX, area.x)
        const bottom = area.y + area.height
        if (targetY + window.height > bottom) {
            const inside = rect.y + rect.height - window.height - spacing
            const above = rect.y - window.height - spacing
            if (isBootomTop) {
                targetY = inside
                if (targetY + window.height > bottom)
                    targetY = above
            } else {
                targetY = above
                if (targetY < area.y)
                    targetY = inside
            }
        }
        window.x = targetX
        window.y = targetY
        if (isRaise)
            window.raise()
        window.show()
    }

    function showCenter(targRect, window) {
        const width = window.width
        const height = window.height
        window.x = targRect.x + (targRect.width - width) / 2
        window.y = targRect.y + (targRect.height - height) / 2
        window.width = width
        window.height = height
    }

    function checkWindowOutScreen(window) {
        if (!window || !window.screen)
            return
        const area = utils.screenGeometry(window.screen)
        if (window.x < area.x || window.y < area.y
                || window.x + window.width > area.x + area.width
                || window.y + window.height > area.y + area.height) {
            window.x = area.x + (area.width - window.width) / 2
            window.y = area.y + (area.height - window.height) / 2
        }
    }

    function showInScreen(window) {
        if (!window || !window.screen)
            return
        const area = utils.screenGeometry(window.screen)
        if (window.x < area.x)
            window.x = area.x
        if (window.y < area.y)
            window.y = area.y
    }

    // Screen lookup.

    function getScreenForPoint(point, isPixel = false) {
        const list = utils.screens()
        for (let i = 0; i < list.length; ++i) {
            const ratio = isPixel ? utils.devicePixelRatio(list[i]) : 1
            const area = Qt.rect(list[i].virtualX, list[i].virtualY,
                                 list[i].width * ratio, list[i].height * ratio)
            if (utils.isPointInRect(point, area))
                return list[i]
        }
        for (let i = 0; i < list.length; ++i) {
            const area = utils.screenGeometry(list[i])
            if ((point.x >= area.x && point.x <= area.x + area.width)
                    || (point.y >= area.y && point.y <= area.y + area.height))
                return list[i]
        }
        console.log("getScreenForPoint screen use default screen")
        return list[0]
    }

    function getScreenPixelRect(index) {
        const list = utils.screens()
        if (index >= list.length)
            return Qt.rect(0, 0, 0, 0)
        return utils.logicalToPixel(utils.screenGeometry(list[index]), list[index])
    }

    function getAllScreenRect() {
        const list = utils.screens()
        if (list.length === 0)
            return Qt.rect(0, 0, 0, 0)
        let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
        for (let i = 0; i < list.length; ++i) {
            const area = utils.screenGeometry(list[i])
            left = Math.min(left, area.x)
            top = Math.min(top, area.y)
            right = Math.max(right, area.x + area.width)
            bottom = Math.max(bottom, area.y + area.height)
        }
        return Qt.rect(left, top, right - left, bottom - top)
    }

    function getRealScreenPixel(tScreen) {
        const ratio = utils.devicePixelRatio(tScreen)
        return Qt.rect(tScreen.virtualX, tScreen.virtualY,
                       Math.floor(tScreen.width * ratio), Math.floor(tScreen.height * ratio))
    }

    function devicePixelRatio(tScreen) {
        if (!tScreen || !(tScreen.devicePixelRatio > 0))
            return 1.0
        return tScreen.devicePixelRatio
    }

    // The space to keep free above the bottom of the desktop: what the panels take off the
    // available height when the desktop reports it, else addSpacing.
    function getDockHeight(addSpacing = 12) {
        const list = utils.screens()
        if (list.length > 0) {
            const fullHeight = utils.getAllScreenRect().height
            if (list[0].desktopAvailableHeight < fullHeight)
                return fullHeight - list[0].desktopAvailableHeight
        }
        return addSpacing
    }

    // Coordinate conversion.

    function pixelToLogical(rect) {
        const tScreen = utils.getScreenForPoint(utils.getRectCenterPoint(rect), true)
        if (!tScreen) {
            console.trace()
            console.log("pixelToLogical screen is null:", rect)
            return rect
        }
        const ratio = utils.devicePixelRatio(tScreen)
        return Qt.rect((rect.x - tScreen.virtualX) / ratio + tScreen.virtualX,
                       (rect.y - tScreen.virtualY) / ratio + tScreen.virtualY,
                       rect.width / ratio, rect.height / ratio)
    }

    function logicalToPixel(rect, tScreen) {
        if (!tScreen)
            return rect
        const ratio = utils.devicePixelRatio(tScreen)
        return Qt.rect((rect.x - tScreen.virtualX) * ratio + tScreen.virtualX,
                       (rect.y - tScreen.virtualY) * ratio + tScreen.virtualY,
                       rect.width * ratio, rect.height * ratio)
    }

    function globalRectToScreenRect(globalRect, tScreen = null) {
        if (!tScreen)
            tScreen = utils.getScreenForPoint(utils.getRectCenterPoint(globalRect), true)
        if (!tScreen) {
            console.log("globalRectToScreenRect screen is null:", globalRect)
            return globalRect
        }
        return Qt.rect(globalRect.x - tScreen.virtualX, globalRect.y - tScreen.virtualY,
                       globalRect.width, globalRect.height)
    }

    function normalizedRect(rect) {
        const result = { x: rect.x, y: rect.y, width: rect.width, height: rect.height }
        if (result.width < 0) {
            result.x += result.width
            result.width = -result.width
        }
        if (result.height < 0) {
            result.y += result.height
            result.height = -result.height
        }
        return result
    }

    function getRectCenterPoint(rect) {
        return Qt.point(rect.x + rect.width / 2, rect.y + rect.height / 2)
    }

    function isPointInRect(point, rect) {
        return point.x >= rect.x && point.x <= rect.x + rect.width
                && point.y >= rect.y && point.y <= rect.y + rect.height
    }

    function rectContainsRect(outerRect, innerRect) {
        return innerRect.x >= outerRect.x && innerRect.y >= outerRect.y
                && innerRect.x + innerRect.width <= outerRect.x + outerRect.width
                && innerRect.y + innerRect.height <= outerRect.y + outerRect.height
    }

    // Formatting.

    function timestampToString(timestamp, format) {
        const date = new Date(timestamp * 1000)
        const two = value => (value < 10 ? "0" : "") + value
        return format.replace(/yyyy|MM|dd|hh|mm|ss/g, token => {
            switch (token) {
            case "yyyy": return String(date.getFullYear())
            case "MM": return two(date.getMonth() + 1)
            case "dd": return two(date.getDate())
            case "hh": return two(date.getHours())
            case "mm": return two(date.getMinutes())
            }
            return two(date.getSeconds())
        })
    }

    function getAgoTimeString(createdTime) {
        const now = utils.clockOverride !== null ? utils.clockOverride : new Date()
        const created = new Date(createdTime * 1000)
        if (created.toDateString() === now.toDateString()) {
            const elapsed = Math.floor((now.getTime() - created.getTime()) / 1000)
            if (elapsed < 60)
                return qsTranslate("QObject", "Just now")
            if (elapsed < 3600)
                return qsTranslate("QObject", "%1min ago").arg(Math.floor(elapsed / 60))
            return qsTranslate("QObject", "%1h ago").arg(Math.floor(elapsed / 3600))
        }
        if (created.getFullYear() === now.getFullYear())
            return utils.timestampToString(createdTime, "MM-dd")
        return utils.timestampToString(createdTime, "yyyy-MM-dd")
    }

    function msToHourString(milliseconds, showHour = false) {
        const totalSeconds = Math.floor(milliseconds / 1000)
        const hours = Math.floor(totalSeconds / 3600)
        const minutes = Math.floor((totalSeconds % 3600) / 60)
        const seconds = totalSeconds % 60
        const two = value => (value < 10 ? "0" : "") + value
        if (showHour || hours > 0)
            return two(hours) + ":" + two(minutes) + ":" + two(seconds)
        return two(minutes) + ":" + two(seconds)
    }

    function formatBytes(bytes, decimals = 2) {
        if (bytes === 0)
            return "0 B"
        const units = ["B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]
        const i = Math.floor(Math.log(bytes) / Math.log(1024))
        return parseFloat((bytes / Math.pow(1024, i)).toFixed(decimals)) + " " + units[i]
    }

    // Paths and URLs.

    function isWinOS() {
        return Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    }

    function pathHead() {
        return utils.isWinOS() ? "file:///" : "file://"
    }

    function isValidURL(url) {
        return /^https?:\/\/[^\s/$.?#].[^\s]*$/i.test(url)
    }

    // A file URL back to a local path; percent escapes stay (QmlHelper.urlDecode removes them).
    function transLocalPath(path) {
        const text = String(path)
        if (text.indexOf("qrc:") !== -1)
            return text
        if (utils.isWinOS())
            return text.replace("file:///", "").replace("file:", "")
        return text.replace("file://", "")
    }

    // A local path to a URL for image sources and file dialogs, with every byte but the
    // unreserved ones percent-encoded.
    function transResPath(path) {
        if (!path)
            return ""
        const text = String(path)
        if (text.indexOf("qrc:") !== -1 || utils.isValidURL(text))
            return text
        if (text.startsWith("//"))
            return "file:" + QmlHelper.urlEncode(text)
        const head = utils.pathHead()
        if (text.indexOf(head) === -1)
            return "file:///" + QmlHelper.urlEncode((head + text).replace("file:///", ""))
        return text
    }

    // Option lists; stored settings keep the index, so the order is fixed.

    function getBgImageSuffix() {
        return ["jpg", "png", "jpeg", "bmp", "webp"]
    }

    function getFileBgImageSuffix() {
        return "(" + utils.getBgImageSuffix().map(suffix => "*." + suffix).join(" ") + ")"
    }

    function getExportFormatList() {
        return ["MP4"]
    }

    function getExportResolutionList() {
        return [qsTr("Original"), "4K", "2K", "1080P", "720P"]
    }

    function getExportFrameRateList() {
        return ["60FPS", "50FPS", "30FPS", "25FPS", "24FPS", "20FPS", "10FPS"]
    }

    function getExportQualityList() {
        return [qsTr("Best"), qsTr("High"), qsTr("Medium"), qsTr("Low")]
    }
}
