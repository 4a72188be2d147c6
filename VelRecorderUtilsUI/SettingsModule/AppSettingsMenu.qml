import QtQuick
import QtQuick.Templates as T
import QtQml.Models
import VelRecorderUtilsUI
import "AppLanguages.js" as AppLanguages
import "SubWindows.js" as SubWindows
import "UsageEvents.js" as UsageEvents
import "../ThemeModule/BuildSettings.js" as BuildSettings

// The settings button's drop-down menu: settings, language, technical support, software update
// and about. It opens under the button and turns to the left near the screen's right edge; the
// language submenu then opens to the left too.
NaroWindowMenu {
    id: menu
    objectName: "appSettingsMenu"

    // The window the update dialog and the about window are centred over and parented to.
    property var parentWindow: null
    property var settingsWindow: null
    property var checkUpdateDialog: null
    property var aboutWindow: null
    // The window holding the button that opened the menu; the settings window centres on it.
    property var __hostWindow: null
    readonly property var __settings: typeof gNaroSettings !== "undefined" ? gNaroSettings : null

    signal subWindowActivated()

    addSize: Qt.size(languageMenu.implicitWidth, Math.max(0, languageMenu.implicitHeight - 180))

    function showMenu(objTarget) {
        __hostWindow = objTarget.Window.window || parentWindow
        const corner = objTarget.mapToGlobal(0, objTarget.height)
        const area = QmlHelper.getWindowScreenAvailableGeometry(__hostWindow)
        isAlignLeft = corner.x + width <= area.x + area.width
        x = isAlignLeft ? corner.x : objTarget.mapToGlobal(objTarget.width, 0).x - width
        y = corner.y
        show()
    }

    function openSettings() {
        close()
        const window = SubWindows.ensure(menu, "settingsWindow", "SettingsWindow.qml", null,
                                         {naroSettings: __settings})
        if (!window)
            return
        UsageEvents.report("Setting", "Info_Setting", {}, "Info_Setting_vrx", {"e_source": "Edit"})
        SubWindows.present(window, __hostWindow || parentWindow)
        subWindowActivated()
    }

    function chooseLanguage(code) {
        UsageEvents.report("Setting", "Result_Language", {"Language": code},
                           "Result_Language_vrx", {"e_language_vrx": code})
        languageMenu.close()
        close()
        if (__settings)
            __settings.currentLanguageCode = code
    }

    function openSupport() {
        close()
        UsageEvents.report("Setting", "Click_TechnicalSupport", {}, "Click_TechnicalSupport_vrx", {})
        SubWindows.openSupportPage(__settings, BuildSettings.makerWebSite)
    }

    function openUpdate() {
        close()
        const dialog = SubWindows.ensure(menu, "checkUpdateDialog", "CheckUpdateDialog.qml", parentWindow)
        if (!dialog)
            return
        SubWindows.present(dialog, parentWindow)
        subWindowActivated()
    }

    function openAbout() {
        UsageEvents.report("Setting", "Click_About", {}, "Click_About_vrx", {})
        close()
        const window = SubWindows.ensure(menu, "aboutWindow", "AboutWindow.qml", parentWindow)
        if (!window)
            return
        SubWindows.present(window, parentWindow)
        subWindowActivated()
    }

    onVisibleChanged: if (!visible) languageMenu.close()

    NaroMenuItem {
        objectName: "settingsEntry"
        text: qsTranslate("QObject", "Settings")
        checkable: false
        leftCheckedIconVisible: false
        onHoveredChanged: if (hovered) languageMenu.close()
        onClicked: menu.openSettings()
    }
    NaroMenuItem {
        id: languageEntry
        objectName: "languageEntry"
        text: qsTranslate("QObject", "Language")
        checkable: false
        leftCheckedIconVisible: false
        enabledSubMenu: true
        highlighted: languageMenu.visible
        onHoveredChanged: if (hovered) menu.openLanguageMenu()
        onClicked: menu.openLanguageMenu()
    }
    NaroMenuSeparator {}
    NaroMenuItem {
        objectName: "supportEntry"
        text: qsTranslate("QObject", "Technical Support")
        checkable: false
        leftCheckedIconVisible: false
        onHoveredChanged: if (hovered) languageMenu.close()
        onClicked: menu.openSupport()
    }
    NaroMenuSeparator {}
    NaroMenuItem {
        objectName: "updateEntry"
        text: qsTranslate("QObject", "Software Update")
        checkable: false
        leftCheckedIconVisible: false
        onHoveredChanged: if (hovered) languageMenu.close()
        onClicked: menu.openUpdate()
    }
    NaroMenuItem {
        objectName: "aboutEntry"
        text: qsTranslate("QObject", "About")
        checkable: false
        leftCheckedIconVisible: false
        onHoveredChanged: if (hovered) languageMenu.close()
        onClicked: menu.openAbout()
    }

    // Beside the language entry, inside the menu's window (which `addSize` widens for it).
    function openLanguageMenu() {
        if (languageMenu.visible)
            return
        const entry = languageEntry.mapToItem(menu.contentItem, 0, 0)
        languageMenu.x = isAlignLeft ? entry.x + languageEntry.width + 12 - languageMenu.margins
                                     : entry.x - 12 - languageMenu.implicitWidth + languageMenu.margins
        languageMenu.y = entry.y - languageMenu.margins
        languageMenu.open()
    }

    NaroMenu {
        id: languageMenu
        objectName: "languageMenu"
        parent: menu.contentItem
        closePolicy: T.Popup.CloseOnEscape

        Instantiator {
            model: AppLanguages.list
            onObjectAdded: (index, object) => languageMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => languageMenu.removeItem(object)

            NaroMenuItem {
                required property var modelData
                objectName: "language_" + modelData.code
                text: modelData.name
                checkable: false
                leftCheckedIconVisible: true
                customChecked: menu.__settings !== null && menu.__settings.currentLanguageCode === modelData.code
                onClicked: menu.chooseLanguage(modelData.code)
            }
        }
    }
}
