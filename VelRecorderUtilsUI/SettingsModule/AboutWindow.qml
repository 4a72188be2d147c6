import QtQuick
import VelRecorderUtilsUI
import "../ThemeModule/BuildSettings.js" as BuildSettings

// The About window: logo, product name, version, web link and the legal notice. Ten arrow and
// letter keys typed in the right order while it has the focus make the program crash, so that
// its crash handling can be tried on a user's machine.
NaroWindow {
    id: window
    objectName: "aboutWindow"

    // The recent relevant keys, oldest first, at most ten; kept while the window object lives.
    property string keySequence: ""
    readonly property var __settings: typeof gNaroSettings !== "undefined" ? gNaroSettings : null
    property string crashSequence: __setting("About/crashSequence", "UUDDLRLRBA")
    readonly property string productWebAddress: __setting("About/productWebAddress", BuildSettings.makerWebSite)
    readonly property string legalNotice: __setting("About/legalNotice", "Copyright \u00A9 %1 Tarvoli. All rights reserved.")
    readonly property string webLink: __settings
                                      ? __settings.getWebLinkByChildFiled("about_link", productWebAddress)
                                      : productWebAddress

    title: qsTranslate("QObject", "About")
    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 600 + 2 * margins
    height: 220 + 2 * margins
    radius: 8

    function __setting(key, fallback) {
        const value = __settings ? __settings.value(key, fallback) : fallback
        return value === undefined || value === null ? fallback : String(value)
    }

    function keyPressed(key) {
        const letters = {}
        letters[Qt.Key_Up] = "U"
        letters[Qt.Key_Down] = "D"
        letters[Qt.Key_Left] = "L"
        letters[Qt.Key_Right] = "R"
        letters[Qt.Key_B] = "B"
        letters[Qt.Key_A] = "A"
        const letter = letters[key]
        if (letter === undefined)
            return
        keySequence = (keySequence + letter).slice(-10)
        if (crashSequence.length === 10 && keySequence === crashSequence)
            QmlHelper.crash(1)
    }

    onVisibleChanged: if (visible) keyTrap.forceActiveFocus()

    Item {
        id: keyTrap
        objectName: "aboutKeyTrap"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => window.keyPressed(event.key)
    }

    SystemMoveMouseArea {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: window.margins
        height: 60

        MacSystemBtns {
            x: 6
            y: 6
            visible: Qt.platform.os === "osx"
            onCloseClicked: window.close()
        }
        WindowCloseButton {
            anchors.right: parent.right
            anchors.rightMargin: 6
            y: 6
            visible: Qt.platform.os !== "osx"
            onClicked: window.close()
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: 30 + window.margins

        NaroImage {
            id: logo
            objectName: "aboutLogo"
            width: 80
            height: 80
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -30
            source: "qrc:/VelRecorderUtilsUI/images/logo.png"
            sourceSize: Qt.size(128, 128)
        }

        Column {
            anchors.left: logo.right
            anchors.leftMargin: 24
            anchors.right: parent.right
            anchors.verticalCenter: logo.verticalCenter
            spacing: 12

            NaroText {
                objectName: "productName"
                text: Qt.application.organization + " " + Qt.application.name
                font.pixelSize: 21
                font.weight: Font.DemiBold
                color: NaroTheme.textColor
            }
            NaroText {
                objectName: "versionText"
                text: qsTranslate("About", "Version: %1").arg(Qt.application.version)
                font.pixelSize: 15
                color: NaroTheme.contrastAltColor
            }
            NaroText {
                objectName: "webLink"
                text: "<a href=\"%1\" style=\"color:%2\">%1</a>".arg(window.webLink).arg(NaroTheme.urlLinkColor)
                textFormat: Text.RichText
                font.pixelSize: 13
                onLinkActivated: Qt.openUrlExternally(window.webLink)

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Qt.openUrlExternally(window.webLink)
                }
            }
        }

        NaroText {
            objectName: "legalNotice"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: window.legalNotice.arg(new Date().getFullYear())
            font.pixelSize: 12
            color: NaroTheme.contrastAltColor
        }
    }
}
