import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// The shared settings window: folders, recording options and export defaults on three tabs.
// Every change goes straight into the settings object; there is no OK or Apply step. The
// window keeps its last tab for as long as it lives.
NaroWindow {
    id: window
    objectName: "settingsWindow"

    required property var naroSettings
    property int currentTab: 0

    title: qsTranslate("QObject", "Settings")
    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 700 + 2 * margins
    height: 469 + 2 * margins
    radius: 20

    Item {
        anchors.fill: parent
        anchors.margins: window.margins

        WindowTitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: qsTranslate("QObject", "Setting")
            onCloseClicked: window.close()
        }

        Rectangle {
            id: tabBar
            objectName: "settingsTabBar"

            readonly property var names: [qsTranslate("QObject", "General Settings"),
                                          qsTranslate("QObject", "Recording Settings"),
                                          qsTranslate("QObject", "Export Settings")]
            readonly property real tabWidth: (width - 12 - 2 * 6) / 3

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.topMargin: 32
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            height: 48
            radius: 8
            color: NaroTheme.backgroundHighColor

            Rectangle {
                objectName: "tabIndicator"
                y: 6
                x: 6 + window.currentTab * (tabBar.tabWidth + 6)
                width: tabBar.tabWidth
                height: 36
                radius: 8
                color: NaroTheme.blueColorLow
                border.width: 1
                border.color: NaroTheme.blueColorHigh
                Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }

            Repeater {
                model: tabBar.names

                Rectangle {
                    required property int index
                    required property string modelData

                    objectName: "settingsTab" + index
                    x: 6 + index * (tabBar.tabWidth + 6)
                    y: 6
                    width: tabBar.tabWidth
                    height: 36
                    radius: 8
                    color: index !== window.currentTab && tabMouse.containsMouse ? "#1AA1BBFF" : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }

                    NaroText {
                        objectName: "settingsTabText" + index
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: NaroTheme.textColor
                    }
                    MouseArea {
                        id: tabMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: window.currentTab = index
                    }
                }
            }
        }

        StackLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            anchors.topMargin: 12
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.bottomMargin: 32
            currentIndex: window.currentTab

            GeneralSettingsPage { naroSettings: window.naroSettings }
            RecordingSettingsPage { naroSettings: window.naroSettings }
            ExportSettingsPage { naroSettings: window.naroSettings }
        }
    }
}
