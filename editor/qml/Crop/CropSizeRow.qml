import QtQuick
import QtQuick.Controls.Basic
import VelRecorderUtilsUI 1.0
import "CropGeometry.js" as Geometry

// The crop dialog's size row: the frame's size in source pixels, typed sizes and the four
// ratio presets.
Item {
    id: row

    property int sourceWidth: 0
    property int sourceHeight: 0

    // `isFinal`: the field was left; otherwise the text changed while it is edited.
    signal sizeTyped(string axis, string text, bool isFinal)
    signal presetClicked(real ratio)

    component SizeField: TextField {
        id: field
        property int shown: 0
        signal typed(string text, bool isFinal)
        width: 100
        height: 36
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        validator: IntValidator { bottom: 0; top: Geometry.MaxTyped }
        color: NaroTheme.textColor
        font.pixelSize: NaroTheme.fontSizeTiny
        selectByMouse: true
        background: Rectangle {
            radius: 8
            color: NaroTheme.currentTheme === 1 ? "#0F000000" : "#0FA1BBFF"
            border.width: field.activeFocus ? 1 : 0
            border.color: "#FF3B76FF"
        }
        onTextEdited: typed(text, false)
        onActiveFocusChanged: {
            if (!activeFocus)
                typed(text, true)
        }
        onAccepted: focus = false
        // Shows the frame's size except while the user types.
        Binding on text {
            when: !field.activeFocus
            value: String(field.shown)
            restoreMode: Binding.RestoreNone
        }
    }

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        NaroText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("CropVideoDialog", "Size")
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }
        SizeField {
            objectName: "cropWidthField"
            shown: row.sourceWidth
            onTyped: (text, isFinal) => row.sizeTyped("width", text, isFinal)
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/images/custom-+.png"
            width: 16
            height: 16
        }
        SizeField {
            objectName: "cropHeightField"
            shown: row.sourceHeight
            onTyped: (text, isFinal) => row.sizeTyped("height", text, isFinal)
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Repeater {
            model: [["16:9", 16 / 9], ["9:16", 9 / 16], ["4:3", 4 / 3], ["1:1", 1]]
            MRectangle {
                required property var modelData
                objectName: "cropPreset" + modelData[0]
                width: 70
                height: 36
                radius: 8
                enableMouse: true
                normalBgColor: NaroTheme.currentTheme === 1 ? "#0F000000" : "#0FA1BBFF"
                hoverBgColor: NaroTheme.currentTheme === 1 ? "#1A000000" : "#1AA1BBFF"
                onClicked: row.presetClicked(modelData[1])
                NaroText {
                    anchors.centerIn: parent
                    text: parent.modelData[0]
                    color: NaroTheme.textColor
                    font.pixelSize: NaroTheme.fontSizeTiny
                }
            }
        }
    }
}
