import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The drop-down selector: the current entry's text with an arrow at its end, and a list below
// it whose current entry carries a check mark.
T.ComboBox {
    id: control

    property int popupWidth: 60
    property int popupMaxHeight: 300
    property alias arrowVisible: arrow.visible
    property alias inputMask: textInput.inputMask
    property alias textInput: textInput
    property int backgroundRadius: NaroTheme.radiusM

    padding: 8
    topInset: 0
    bottomInset: 0
    leftPadding: padding + (mirrored && arrow.visible ? arrow.width + spacing : 0)
    rightPadding: padding + (!mirrored && arrow.visible ? arrow.width + spacing : 0)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding) + 30
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    delegate: NaroMenuItem {
        required property var model
        required property int index

        width: popupListView.width
        text: control.textRole
              ? (Array.isArray(control.model) ? model.modelData[control.textRole] : model[control.textRole])
              : model.modelData
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        checkable: false
        leftCheckedIconVisible: true
        customChecked: control.currentIndex === index
    }

    indicator: NaroFontText {
        id: arrow
        text: "\ue607"
        width: 16
        height: 16
        x: control.mirrored ? control.padding : control.width - 16 - control.padding
        y: control.topPadding + (control.availableHeight - 16) / 2
        color: control.enabled ? NaroTheme.textColor : NaroTheme.contrastMediumLowColor
        rotation: control.popup.visible ? 180 : 0
    }

    contentItem: NaroTextField {
        id: textInput
        padding: 2
        leftPadding: control.editable ? 2 : (control.mirrored ? 0 : 8)
        rightPadding: control.editable ? 2 : (control.mirrored ? 8 : 0)
        text: control.editable ? control.editText : control.displayText
        color: control.enabled ? NaroTheme.textColor : NaroTheme.contrastMediumLowColor
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        font: control.font
        verticalAlignment: Text.AlignVCenter
        // Right-aligned beside the arrow in a right-to-left layout, whether or not the screen
        // lets its children inherit the mirroring.
        LayoutMirroring.enabled: control.mirrored
        background: Rectangle { color: "transparent" }
    }

    background: Rectangle {
        implicitHeight: 32
        radius: control.backgroundRadius
        border.width: 1
        border.color: control.enabled && control.hovered ? NaroTheme.borderLowColor : NaroTheme.borderColor
        // The highlight fill is the same in both palettes.
        color: control.hovered || control.popup.visible ? "#FFE9EFFB" : NaroTheme.backgroundHighColor
    }

    popup: NaroPopup {
        parent: control
        // The visible panel starts at the field's left edge; the margin is the shadow's room.
        x: -contentMargins
        y: control.height + 2
        width: Math.max(control.popupWidth, control.width + 2 * contentMargins)
        height: Math.min(popupListView.implicitHeight + 24,
                         (control.Window.height || Infinity) - topMargin - bottomMargin,
                         control.popupMaxHeight)
        padding: 12
        topMargin: 12
        bottomMargin: 12
        transformOrigin: Item.Top
        isClosed: true

        enter: Transition {
            NumberAnimation { property: "scale"; from: 0.9; to: 1.0; duration: 220; easing.type: Easing.OutQuint }
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 150; easing.type: Easing.OutCubic }
        }
        exit: Transition {
            NumberAnimation { property: "scale"; from: 1.0; to: 0.9; duration: 220; easing.type: Easing.OutQuint }
            NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: 150; easing.type: Easing.OutCubic }
        }

        contentItem: NaroListView {
            id: popupListView
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            spacing: 0
            highlightColor: "transparent"
        }
    }
}
