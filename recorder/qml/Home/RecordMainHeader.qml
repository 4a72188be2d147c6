import QtQuick
import QtQuick.Layouts
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The home window's title bar: logo and title, the application menu, the file library,
// minimise and close. Dragging it moves the window.
Item {
    id: header

    property alias moveTargetWindow: moveArea.dragTarget
    property var appSettingsMenu: null
    property var historyWindow: null
    readonly property bool __mac: Qt.platform.os === "osx"

    // The bar's faint tint, rounded at the top only: a rounded rectangle whose lower corners
    // fall below the clip. A curved shape in a multisampled layer looked the same and cost the
    // first frame several shader builds and a layer pass on software OpenGL.
    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: 20
            color: "#0DA1BBFF"
        }
    }

    // A usage event never stops the action it reports.
    function __report(send) {
        try {
            send()
        } catch (error) {
        }
    }

    function openHistory() {
        __report(() => InfoRecord.clickFile())
        if (!historyWindow) {
            const component = Qt.createComponent("qrc:/VelRecorderUtilsUI/SettingsModule/HistoryProjectWindow.qml")
            historyWindow = component.createObject(fileButton, {
                historyListModel: OrvaneEngine.historyListModel,
                checkProjectResourcesExist: filePath => OrvaneEngine.checkProjectResourcesExist(filePath)
            })
            if (!historyWindow) {
                console.warn("[QML] history window:", component.errorString())
                return
            }
        }
        historyWindow.show()
        historyWindow.raise()
        historyWindow.requestActivate()
        historyWindow.showWindowCenter(header.moveTargetWindow)
    }

    function openAppMenu() {
        __report(() => InfoRecord.clickSet())
        if (!appSettingsMenu)
            appSettingsMenu = appSettingsMenuComponent.createObject(header)
        appSettingsMenu.showMenu(appMenuButton)
    }

    Component {
        id: appSettingsMenuComponent
        AppSettingsMenu {
            parentWindow: header.moveTargetWindow
        }
    }

    SystemMoveMouseArea {
        id: moveArea
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 6

        MacSystemBtns {
            visible: header.__mac
            isShowMinimizeBtn: true
            Layout.alignment: Qt.AlignVCenter
            onMinimizeClicked: minimizeButton.clicked()
            onCloseClicked: closeButton.clicked()
        }
        Image {
            objectName: "homeLogo"
            visible: !header.__mac
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignVCenter
            source: "qrc:/images/logo.png"
            // Twice the shown size: the texture's linear filter then averages it down as a mipmap
            // would, without making one.
            sourceSize: Qt.size(48, 48)
            smooth: true
        }
        NaroText {
            objectName: "homeTitle"
            visible: !header.__mac
            Layout.alignment: Qt.AlignVCenter
            text: qsTranslate("QObject", "Tarvoli Recorder")
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            NaroText {
                anchors.centerIn: parent
                visible: header.__mac
                text: qsTranslate("QObject", "Tarvoli Recorder")
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }
        IconTipButton {
            id: appMenuButton
            objectName: "appMenuButton"
            visible: !header.__mac
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            fontText: "\ue641"
            fontSize: 24
            toolTipText: qsTranslate("QObject", "Settings")
            onClicked: header.openAppMenu()
        }
        IconTipButton {
            id: fileButton
            objectName: "fileLibraryButton"
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            fontText: "\ue610"
            fontSize: 24
            toolTipText: qsTranslate("QObject", "File Library")
            onClicked: header.openHistory()
        }
        Rectangle {
            visible: !header.__mac
            Layout.preferredWidth: 1
            Layout.preferredHeight: 12
            Layout.alignment: Qt.AlignVCenter
            color: NaroTheme.splitLineColor
        }
        NaroFontButton {
            id: minimizeButton
            objectName: "homeMinimizeButton"
            visible: !header.__mac
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            fontText: "\ue60e"
            fontSize: 24
            onClicked: {
                header.__report(() => InfoRecord.home("Click_Minimum"))
                header.moveTargetWindow.showMinimizedEx()
            }
        }
        CloseButton {
            id: closeButton
            objectName: "homeCloseButton"
            visible: !header.__mac
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            fontSize: 24
            onClicked: {
                header.__report(() => InfoRecord.home("Click_Close"))
                header.moveTargetWindow.close()
            }
        }
    }
}
