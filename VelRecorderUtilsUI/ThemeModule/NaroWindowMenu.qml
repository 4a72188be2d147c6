import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import VelRecorderUtilsUI

// A menu in a frameless tool window of its own, so it can reach outside the window that opens
// it. The panel is inset by `layerMargins` for its shadow; `addSize` adds transparent room
// beside and below it for a sub-menu. Rows join `buttonGroup` for a one-of-many choice.
NaroToolWindow {
    id: menu

    default property alias content: column.data
    property int centerMargins: 8
    property int layerMargins: NaroTheme.layerEnable ? 8 : 0
    property size addSize: Qt.size(0, 0)
    property alias buttonGroup: group
    property bool isAlignLeft: true
    property bool isEnableShow: true

    signal checkedMenueItemChanged(var menuItem)

    flags: Qt.WindowStaysOnTopHint | Qt.FramelessWindowHint
    backgroundVisible: false
    autoClose: true
    radius: 12
    backgroundColor: NaroTheme.aideAltColor

    width: Math.floor(column.implicitWidth + 2 * (centerMargins + layerMargins) + addSize.width)
    height: Math.floor(column.implicitHeight + 2 * (centerMargins + layerMargins) + addSize.height)

    onVisibleChanged: {
        // The tool window requests the activation when shown.
        if (visible) {
            reopenGuard.stop()
            isEnableShow = true
        } else {
            isEnableShow = false
            reopenGuard.restart()
        }
    }

    // Ignores a reopen request that comes from the same click that took the activation away.
    Timer {
        id: reopenGuard
        interval: 400
        onTriggered: menu.isEnableShow = true
    }

    T.ButtonGroup {
        id: group
        exclusive: true
        onCheckedButtonChanged: {
            if (checkedButton)
                menu.checkedMenueItemChanged(checkedButton)
        }
    }

    Rectangle {
        id: panel
        objectName: "menuPanel"
        anchors.fill: parent
        anchors.leftMargin: menu.layerMargins + (menu.isAlignLeft ? 0 : menu.addSize.width)
        anchors.rightMargin: menu.layerMargins + (menu.isAlignLeft ? menu.addSize.width : 0)
        anchors.topMargin: menu.layerMargins
        anchors.bottomMargin: menu.layerMargins + menu.addSize.height
        color: menu.backgroundColor
        border.width: 1
        border.color: NaroTheme.borderColor
        radius: menu.radius
        layer.enabled: NaroTheme.layerEnable && menu.visible
        layer.effect: NaroGlow {}

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: menu.centerMargins
            spacing: 0
        }
    }
}
