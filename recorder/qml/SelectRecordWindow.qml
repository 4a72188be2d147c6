import QtQuick
import QtQuick.Window
import QtQuick.Shapes
import VelRecorderUtilsUI
import OrvaneEngine 1.0
import "./PublicUI"
import "./InfoEvent/InfoRecord.js" as InfoRecord

// The window chooser: the other programs' windows as thumbnails, filtered by application.
Window {
    id: chooser

    property int selectedWindowIndex: -1

    signal windowSelected(rect pixRect, int screenIndex, var windowDetail)
    signal cancelled()

    function showMaximized(targetWindow) {
        const area = QmlHelper.getWindowScreenAvailableGeometry(targetWindow)
        chooser.x = area.x
        chooser.y = area.y
        chooser.width = area.width
        chooser.height = area.height
        chooser.visible = true
    }

    title: "Select Recording Window"
    color: "transparent"
    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint

    // Whether the chooser is shown, as last seen; a refresh runs once per showing.
    property bool wasShown: false
    function syncShown() {
        const now = chooser.visible
        if (now === wasShown)
            return
        wasShown = now
        escShortcut.enabled = now
        if (!now)
            return
        selectedWindowIndex = -1
        OrvaneEngine.windowListModel.processListModel.clearSelection()
        OrvaneEngine.refreshAvailableWindows()
    }
    // The change signals come before the window reports its new state: read it a pass later.
    onVisibleChanged: Qt.callLater(syncShown)
    onVisibilityChanged: Qt.callLater(syncShown)

    Shortcut {
        id: escShortcut
        objectName: "chooserEscShortcut"
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: false
        onActivated: chooser.cancelled()
    }

    // Light or dark with the theme, so that the theme's text colours stay readable on it.
    NaroBlurBackground {
        anchors.fill: parent
        color: NaroTheme.currentTheme === 1 ? Qt.rgba(1, 1, 1, 0.75) : Qt.rgba(0, 0, 0, 0.6)
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 80
        anchors.rightMargin: 80
        anchors.topMargin: 80
        anchors.bottomMargin: 120
        spacing: 30

        // The hint stands 20 closer to the title than the column's spacing.
        Column {
            width: parent.width
            spacing: 10
            NaroText {
                id: titleText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: NaroTheme.textColor
                font.pixelSize: 40
                font.bold: true
                text: qsTranslate("QObject", "Select a recording window")
            }
            NaroText {
                id: hint
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: NaroTheme.contrastAltCenterColor
                font.pixelSize: 16
                font.bold: true
                text: qsTranslate("QObject", "Please open the window you want to record in; do not minimize it")
            }
        }
        Row {
            id: applicationRow
            objectName: "applicationRow"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            readonly property var processes: OrvaneEngine.windowListModel.processListModel
            readonly property bool noneSelected: processes.selectedProcessName === ""

            Rectangle {
                objectName: "allWindowsTile"
                width: 48
                height: 48
                radius: 12
                border.width: 2
                color: applicationRow.noneSelected || allMouse.containsMouse ? "#282828" : "#1A1A1A"
                border.color: applicationRow.noneSelected ? "#3d5afe" : "transparent"
                // All windows: a two-by-two grid of small panes.
                Grid {
                    anchors.centerIn: parent
                    columns: 2
                    spacing: 3
                    Repeater {
                        model: 4
                        Rectangle { width: 11; height: 9; radius: 2; color: "#FFFFFF" }
                    }
                }
                MouseArea {
                    id: allMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: applicationRow.processes.clearSelection()
                }
            }
            Repeater {
                model: applicationRow.processes
                delegate: Rectangle {
                    required property int index
                    required property string processName
                    required property string processIcon
                    required property bool isSelected
                    objectName: "processTile_" + processName
                    width: 48
                    height: 48
                    radius: 12
                    border.width: 2
                    color: isSelected || tileMouse.containsMouse ? "#282828" : "#1A1A1A"
                    border.color: isSelected ? "#3d5afe" : "transparent"
                    Image {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        sourceSize: Qt.size(32, 32)
                        fillMode: Image.PreserveAspectFit
                        source: processIcon
                    }
                    MouseArea {
                        id: tileMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            InfoRecord.recordWindow("Select_Application", { "Application": processName })
                            applicationRow.processes.selectProcess(index)
                        }
                    }
                }
            }
        }
        GridView {
            id: windowGrid
            objectName: "windowGrid"
            width: parent.width
            height: content.height - y
            clip: true
            readonly property int columns: Math.max(1, Math.floor(width / 394))
            leftMargin: Math.max(0, (width - columns * 394) / 2)
            cellWidth: 394
            cellHeight: 271
            model: OrvaneEngine.windowListModel
            delegate: Item {
                id: cell
                required property int index
                required property string windowName
                required property int windowGlobalX
                required property int windowGlobalY
                required property int windowWidth
                required property int windowHeight
                required property int windowScreenIndex
                required property string windowThumbnail
                required property string windowIcon
                objectName: "windowCell_" + index
                width: 394
                height: 271

                Column {
                    anchors.fill: parent
                    anchors.leftMargin: 40
                    anchors.rightMargin: 40
                    anchors.topMargin: 18
                    anchors.bottomMargin: 18
                    spacing: 0

                    Item {
                        width: parent.width
                        height: parent.height - 32
                        NaroImageMask {
                            anchors.fill: parent
                            radius: 8
                            source: cell.windowThumbnail
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            cache: false
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            visible: thumbMouse.containsMouse
                            color: "#4D000000"
                        }
                        Shape {
                            anchors.fill: parent
                            visible: thumbMouse.containsMouse
                            layer.enabled: true
                            layer.samples: 4
                            ShapePath {
                                strokeWidth: 2
                                strokeColor: NaroTheme.purpleColorHigh
                                strokeStyle: ShapePath.DashLine
                                dashPattern: [3, 3]
                                fillColor: "transparent"
                                // A rounded outline one pixel inside the thumbnail's edge.
                                PathSvg {
                                    readonly property real w: windowGrid.cellWidth - 80 - 2
                                    readonly property real h: windowGrid.cellHeight - 36 - 32 - 2
                                    path: "M 9 1 H " + (w - 7) + " A 8 8 0 0 1 " + (w + 1) + " 9 V " + (h - 7)
                                          + " A 8 8 0 0 1 " + (w - 7) + " " + (h + 1) + " H 9 A 8 8 0 0 1 1 "
                                          + (h - 7) + " V 9 A 8 8 0 0 1 9 1 Z"
                                }
                            }
                        }
                        MouseArea {
                            id: thumbMouse
                            objectName: "thumbnailMouse"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                InfoRecord.recordWindow("Select_Window", {})
                                chooser.selectedWindowIndex = cell.index
                                chooser.windowSelected(Qt.rect(cell.windowGlobalX, cell.windowGlobalY,
                                                               cell.windowWidth, cell.windowHeight),
                                                       cell.windowScreenIndex,
                                                       { "windowName": cell.windowName, "windowIcon": cell.windowIcon })
                            }
                        }
                    }
                    Row {
                        width: parent.width
                        height: 32
                        spacing: 8
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            source: cell.windowIcon
                        }
                        NaroText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32
                            color: NaroTheme.textColor
                            font.pixelSize: 13
                            text: cell.windowName
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                        }
                    }
                }
            }
        }
    }

    CancelRecordButton {
        objectName: "cancelChooserButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        onClicked: chooser.cancelled()
    }
}
