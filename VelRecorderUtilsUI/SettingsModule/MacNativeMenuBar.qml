import QtQuick
import Qt.labs.platform as Platform
import "AppLanguages.js" as AppLanguages

// The native menu bar behind MacSystemMenu; `owner` carries out the commands.
Platform.MenuBar {
    id: bar

    property var owner: null

    Platform.Menu {
        title: Qt.application.name

        Platform.MenuItem {
            text: qsTranslate("QObject", "History project")
            role: Platform.MenuItem.ApplicationSpecificRole
            onTriggered: bar.owner.openHistory()
        }
        Platform.MenuSeparator {}
        Platform.MenuItem {
            text: qsTranslate("QObject", "Software Update")
            role: Platform.MenuItem.ApplicationSpecificRole
            onTriggered: bar.owner.openUpdate()
        }
        Platform.MenuItem {
            text: qsTranslate("QObject", "Settings")
            role: Platform.MenuItem.ApplicationSpecificRole
            onTriggered: bar.owner.openSettings()
        }
        Platform.MenuSeparator {}
        Platform.MenuItem {
            text: qsTranslate("QObject", "About")
            role: Platform.MenuItem.ApplicationSpecificRole
            onTriggered: bar.owner.openAbout()
        }
    }

    Platform.Menu {
        id: languages
        title: qsTranslate("QObject", "Language")

        Instantiator {
            model: AppLanguages.list
            onObjectAdded: (index, object) => languages.insertItem(index, object)
            onObjectRemoved: (index, object) => languages.removeItem(object)

            Platform.MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: bar.owner && bar.owner.__settings
                         && bar.owner.__settings.currentLanguageCode === modelData.code
                onTriggered: bar.owner.chooseLanguage(modelData.code)
            }
        }
    }

    Platform.Menu {
        title: qsTranslate("QObject", "Help")

        Platform.MenuItem {
            text: qsTranslate("QObject", "Technical Support")
            onTriggered: bar.owner.openSupport()
        }
    }
}
