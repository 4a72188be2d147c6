import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI 1.0
import "InfoEvent/InfoEdit.js" as InfoEdit

// The editor's title bar: drag area over the whole header, logo and title, the settings button
// and the window buttons (the round macOS buttons on macOS instead).
Item {
    id: header

    // The window the header moves, minimises, maximises and closes.
    required property var targetWindow
    readonly property bool isMac: Qt.platform.os === "osx"
    readonly property bool isMaximized: targetWindow.visibility === Window.Maximized
    // The application menu opens from here once it exists.
    signal settingsMenuRequested(Item anchor)

    function minimize() { targetWindow.showMinimized() }
    function toggleMaximize() {
        if (isMaximized)
            targetWindow.showNormal()
        else
            targetWindow.showMaximized()
    }

    SystemMoveMouseArea {
        anchors.fill: parent
        dragTarget: header.targetWindow
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 8

        MacSystemBtns {
            visible: header.isMac
            isShowMinimizeBtn: true
            isShowMaximizeBtn: true
            isMaximizeState: header.isMaximized
            Layout.alignment: Qt.AlignVCenter
            onCloseClicked: Qt.quit()
            onMinimizeClicked: header.minimize()
            onMaximizeClicked: header.toggleMaximize()
            onRestoreClicked: header.toggleMaximize()
        }

        Image {
            objectName: "headerLogo"
            // The logo comes from the image pack; without it the title moves up to the edge.
            visible: !header.isMac && status === Image.Ready
            source: "qrc:/images/logo.png"
            sourceSize: Qt.size(96, 96)
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignVCenter
        }

        NaroText {
            objectName: "headerTitle"
            visible: !header.isMac
            text: qsTranslate("QObject", "Tarvoli Recorder")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            NaroText {
                anchors.centerIn: parent
                visible: header.isMac
                text: qsTranslate("QObject", "Tarvoli Recorder")
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }

        IconTipButton {
            id: settingsButton
            objectName: "settingsButton"
            visible: !header.isMac
            fontText: "\ue641"
            fontSize: 20
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            toolTipText: qsTranslate("QObject", "Settings")
            onClicked: {
                InfoEdit.clickSet()
                header.settingsMenuRequested(settingsButton)
            }
        }

        Rectangle {
            visible: !header.isMac
            Layout.preferredWidth: 1
            Layout.preferredHeight: 12
            Layout.alignment: Qt.AlignVCenter
            color: NaroTheme.splitLineColor
        }

        IconTipButton {
            objectName: "minimizeButton"
            visible: !header.isMac
            fontText: "\ue60e"
            fontSize: 20
            Layout.alignment: Qt.AlignVCenter
            toolTipText: qsTranslate("QObject", "Minimize")
            onClicked: header.minimize()
        }

        IconTipButton {
            objectName: "maximizeButton"
            visible: !header.isMac
            fontText: "\ue60f"
            fontSize: 20
            Layout.alignment: Qt.AlignVCenter
            toolTipText: header.isMaximized ? qsTranslate("QObject", "Restore") : qsTranslate("QObject", "Maximize")
            onClicked: header.toggleMaximize()
        }

        IconTipButton {
            id: closeButton
            objectName: "closeButton"
            visible: !header.isMac
            fontText: "\ue617"
            fontSize: 20
            Layout.alignment: Qt.AlignVCenter
            toolTipText: qsTranslate("QObject", "Exit")
            backgroundColor: closeButton.enabled && (closeButton.button.down || closeButton.button.hovered
                                                     || closeButton.button.checked || closeButton.button.highlighted)
                             ? NaroTheme.redColorHigh : "transparent"
            onClicked: Qt.quit()
        }
    }
}
