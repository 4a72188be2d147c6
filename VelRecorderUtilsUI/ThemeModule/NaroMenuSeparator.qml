import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A thin line between menu rows.
T.MenuSeparator {
    id: control

    property int backgroundImplicitWidth: 100

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
    Layout.fillWidth: true

    contentItem: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 1
        color: NaroTheme.contrastMediumColor
    }
    background: Rectangle {
        color: "transparent"
    }
}
