import QtQuick
import QtQuick.Controls.Basic as Basic
import VelRecorderUtilsUI

// Every themed control at rest, pressed, checked and disabled, one row per type; the test puts
// the pointer on `hoverTarget` for one picture and on every control in turn for another.
Rectangle {
    id: gallery

    property alias hoverTarget: hoverButton

    width: 1000
    height: 720
    color: NaroTheme.backgroundColor

    component Caption: NaroText {
        width: 110
        height: 32
        color: NaroTheme.textLowColor
    }

    Column {
        x: 16
        y: 12
        spacing: 10

        NaroText {
            text: "Controls - " + (NaroTheme.currentTheme === 1 ? "Light" : "Dark")
            font.pixelSize: NaroTheme.fontSizeBig
            font.weight: Font.Bold
        }

        Row {
            spacing: 10
            Caption { text: "NaroButton" }
            NaroButton { text: "Rest" }
            NaroButton { id: hoverButton; text: "Hovered" }
            NaroButton { text: "Pressed"; down: true }
            NaroButton { text: "Checked"; checkable: true; checked: true }
            NaroButton { text: "Disabled"; enabled: false }
            NaroButton { text: "Confirm"; state: "Confirm"; backgroundImplicitWidth: 100 }
            NaroButton { text: "Confirm off"; state: "Confirm"; enabled: false }
            NaroButton { text: "Confirm down"; state: "Confirm"; down: true }
        }
        Row {
            spacing: 10
            Caption { text: "Looks" }
            NaroButton { text: "Advanced"; state: "Advanced" }
            NaroButton { text: "Advanced on"; state: "Advanced"; checkable: true; checked: true }
            NaroButton { text: "warning"; state: "warning" }
            NaroButton { text: "warning on"; state: "warning"; checkable: true; checked: true }
            NaroButton { text: "warning off"; state: "warning"; enabled: false }
            NaroButton { text: "Border"; state: "Border" }
            NaroButton { text: "Border down"; state: "Border"; down: true }
            NaroButton { text: "Border off"; state: "Border"; enabled: false }
        }
        Row {
            spacing: 10
            Caption { text: "NaroIconButton" }
            NaroIconButton { text: "Folder"; fontIcon: "\ue62b"; height: 32 }
            NaroIconButton { text: "Checked"; fontIcon: "\ue62b"; height: 32; checkable: true; checked: true }
            NaroIconButton { text: "Disabled"; fontIcon: "\ue62b"; height: 32; enabled: false }
            NaroIconButton { text: "HomeLeft"; fontIcon: "\ue617"; height: 32; state: "HomeLeftButton"; checkable: true; checked: true }
            NaroIconButton { text: "purple"; fontIcon: "\ue617"; height: 32; state: "purple" }
            NaroIconButton { text: "purple down"; height: 32; state: "purple"; down: true }
        }
        Row {
            spacing: 10
            Caption { text: "NaroFontButton" }
            NaroFontButton {}
            NaroFontButton { fontText: "\ue617"; checkable: true; checked: true }
            NaroFontButton { fontText: "\ue617"; Component.onCompleted: button.down = true }
            NaroFontButton { fontText: "\ue617"; enabled: false }
            NaroFontButton { fontText: "\ue618"; fontSize: 20; text: "Caption"; width: 60 }
            NaroFontButton { fontText: "\ue618"; fontSize: 40; addMargins: false }
            IconTipButton { fontText: "\ue619"; toolTipText: "Tip" }
            GradientButton { text: "Export"; iconFont: "\ue62b" }
            GradientButton {}
            GradientButton { text: "Disabled"; enabled: false }
        }
        Row {
            spacing: 10
            Caption { text: "NaroTextField" }
            NaroTextField { width: 130; placeholderText: "Placeholder text" }
            NaroTextField { width: 130; text: "Some text" }
            NaroTextField { width: 130; text: "Warning"; warning: true }
            NaroTextField { id: focusedField; width: 130; text: "Focused" }
            NaroTextField { width: 130; text: "Disabled"; enabled: false }
            NaroTextField { width: 130; placeholderText: "Centred"; horizontalAlignment: Text.AlignHCenter }
        }
        Row {
            spacing: 14
            Caption { text: "NaroSlider" }
            NaroSlider { width: 120; height: 16; value: 40 }
            NaroSlider { width: 120; height: 16; value: 60; enabled: false }
            NaroSlider { width: 120; height: 16; value: 30; state: "blue" }
            NaroSlider { width: 120; height: 16; value: 70; state: "blue"; enabled: false }
            NaroSlider { width: 120; height: 16; value: 50; autoHideHandle: true }
            NaroSlider { width: 16; height: 60; value: 50; orientation: Qt.Vertical }
            NaroSlider { width: 120; height: 16; value: 25; LayoutMirroring.enabled: true }
        }
        Row {
            spacing: 10
            Caption { text: "NaroComboBox" }
            NaroComboBox { width: 140; model: ["Best", "High", "Medium", "Low"] }
            NaroComboBox { width: 140; model: ["Disabled", "Two"]; enabled: false }
            NaroComboBox { width: 140; model: ["No arrow"]; arrowVisible: false }
            NaroComboBox { width: 140; model: ["Right to left"]; LayoutMirroring.enabled: true }
            NaroComboBox { id: openCombo; width: 140; model: ["16:9", "9:16", "4:3", "1:1"]; currentIndex: 1 }
        }
        Row {
            spacing: 10
            Caption { text: "NaroCheckBox" }
            NaroCheckBox { text: "Unchecked" }
            NaroCheckBox { text: "Checked"; checked: true }
            NaroCheckBox { text: "Partial"; tristate: true; checkState: Qt.PartiallyChecked }
            NaroCheckBox { text: "Pressed"; down: true }
            NaroCheckBox { text: "Disabled"; enabled: false }
            NaroCheckBox { text: "Disabled on"; checked: true; enabled: false }
            NaroCheckBox {}
        }
        Row {
            spacing: 10
            Caption { text: "NaroSwitch" }
            NaroSwitch { text: "Off" }
            NaroSwitch { text: "On"; checked: true }
            NaroSwitch { text: "Pressed"; down: true }
            NaroSwitch { text: "Disabled"; enabled: false; checked: true }
            NaroSwitch {}
            MSwitch { anchors.verticalCenter: parent.verticalCenter }
            MSwitch { anchors.verticalCenter: parent.verticalCenter; isChecked: true }
            MSwitch {
                anchors.verticalCenter: parent.verticalCenter
                isChecked: true
                checkedBackgroundBorderColor: "#FFFFFFFF"
                downIndicatorBorderColor: "#FF3B76FF"
            }
        }
        Row {
            spacing: 16
            Caption { text: "Views" }
            NaroListView {
                id: list
                width: 160
                height: 100
                model: 12
                currentIndex: 1
                delegate: NaroText {
                    width: ListView.view.width
                    height: 24
                    leftPadding: 8
                    text: "Row " + index
                }
            }
            NaroFlickable {
                width: 160
                height: 100
                contentWidth: 400
                contentHeight: 300
                verticalIndicator.policy: Basic.ScrollBar.AlwaysOn
                horizontalIndicator.policy: Basic.ScrollBar.AlwaysOn
                horizontalIndicator.itemSize: 8
                Rectangle {
                    width: 400
                    height: 300
                    gradient: Gradient {
                        GradientStop { position: 0; color: NaroTheme.mainColor }
                        GradientStop { position: 1; color: NaroTheme.aideColor }
                    }
                }
            }
            Column {
                width: 180
                NaroMenuItem { width: 180; text: "Menu row"; checkable: true; checked: true }
                NaroMenuItem { width: 180; text: "Highlighted"; highlighted: true }
                NaroMenuItem { width: 180; text: "Disabled"; enabled: false }
            }
        }
    }

    property alias focusedField: focusedField
    property alias openCombo: openCombo
}
