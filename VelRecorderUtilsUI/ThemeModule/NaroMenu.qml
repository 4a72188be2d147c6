import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The themed in-window popup menu: its rows stack in declaration order, each as wide as the
// widest, on a rounded panel kept 8 px inside the window.
T.Menu {
    id: control

    property int backgroundImplicitWidth: 140
    property color backgroundColor: NaroTheme.aideAltColor

    margins: 8
    overlap: 1
    delegate: NaroMenuItem {}

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding + 2 * margins)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding + 2 * margins)

    contentItem: Item {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: control.margins

            Repeater {
                model: control.contentModel
            }
        }
    }

    background: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 40
        color: control.backgroundColor
        border.width: 1
        border.color: NaroTheme.borderColor
        radius: NaroTheme.radiusL
    }
}
