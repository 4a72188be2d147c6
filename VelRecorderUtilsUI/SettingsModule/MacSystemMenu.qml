import QtQuick
import VelRecorderUtilsUI
import "SubWindows.js" as SubWindows
import "UsageEvents.js" as UsageEvents
import "../ThemeModule/BuildSettings.js" as BuildSettings

// The application's commands as the native menu bar of macOS: history, software update,
// settings, about, the language and technical support. Elsewhere it shows nothing; the settings
// button's drop-down menu offers the same commands there.
Item {
    id: root
    objectName: "macSystemMenu"

    readonly property bool isMacOS: Qt.platform.os === "osx"
    property var parentWindow: null
    property var settingsWindow: null
    property var checkUpdateDialog: null
    property var aboutWindow: null
    property var historyWindow: null
    // Handed to the history window.
    property var historyListModel: null
    property var checkProjectResourcesExist: null
    readonly property var __settings: typeof gNaroSettings !== "undefined" ? gNaroSettings : null

    signal subWindowActivated()

    visible: false

    function __present(window) {
        SubWindows.present(window, parentWindow)
        subWindowActivated()
    }

    function openHistory() {
        UsageEvents.report("Setting", "Click_File", {}, "Click_File_vrx", {})
        if (!historyListModel || !checkProjectResourcesExist)
            return
        const window = SubWindows.ensure(root, "historyWindow", "HistoryProjectWindow.qml", parentWindow,
                                         {historyListModel: historyListModel,
                                          checkProjectResourcesExist: checkProjectResourcesExist})
        if (window)
            __present(window)
    }

    function openUpdate() {
        UsageEvents.report("Setting", "Click_CheckUpdate", {}, "Click_CheckUpdate_vrx", {})
        const dialog = SubWindows.ensure(root, "checkUpdateDialog", "CheckUpdateDialog.qml", parentWindow)
        if (dialog)
            __present(dialog)
    }

    function openSettings() {
        UsageEvents.report("Setting", "Click_Settings", {}, "Click_Settings_vrx", {})
        const window = SubWindows.ensure(root, "settingsWindow", "SettingsWindow.qml", parentWindow,
                                         {naroSettings: __settings})
        if (window)
            __present(window)
    }

    function openAbout() {
        UsageEvents.report("Setting", "Click_About", {}, "Click_About_vrx", {})
        const window = SubWindows.ensure(root, "aboutWindow", "AboutWindow.qml", parentWindow)
        if (window)
            __present(window)
    }

    function chooseLanguage(code) {
        UsageEvents.report("Setting", "Change_Language", {"Language": code},
                           "Change_Language_vrx", {"e_language_vrx": code})
        if (__settings)
            __settings.currentLanguageCode = code
    }

    function openSupport() {
        UsageEvents.report("Setting", "Click_TechnicalSupport", {}, "Click_TechnicalSupport_vrx", {})
        SubWindows.openSupportPage(__settings, BuildSettings.makerWebSite)
    }

    // The native bar exists on macOS only, so other systems load nothing of it.
    Loader {
        active: root.isMacOS
        source: "MacNativeMenuBar.qml"
        onLoaded: item.owner = root
    }
}
