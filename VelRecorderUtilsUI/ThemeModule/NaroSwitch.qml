import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The themed on/off switch with an optional text; its state is its own `checked`.
T.Switch {
    id: control

    property color color: NaroTheme.textColor

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 5
    spacing: 8
    font.pixelSize: NaroTheme.fontSizeSmall

    indicator: NaroSwitchIndicator {
        control: control
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding
                                            : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
    }

    contentItem: NaroText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.color
        font.pixelSize: control.font.pixelSize
        opacity: control.enabled ? 1.0 : 0.2
    }
}
