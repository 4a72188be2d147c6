import QtQuick
import VelRecorderUtilsUI

// Five faces from "Terrible" to "Excellent"; clicking one makes it the rating.
Row {
    id: root

    // 0: nothing chosen yet, else 1 to 5.
    property int rate: 0
    readonly property var labels: [qsTranslate("UserRate", "Terrible"), qsTranslate("UserRate", "Poor"),
                                   qsTranslate("UserRate", "Good"), qsTranslate("UserRate", "Great"),
                                   qsTranslate("UserRate", "Excellent")]

    width: 500
    height: 100

    Repeater {
        model: 5

        Item {
            id: cell

            required property int index
            readonly property int step: index + 1
            readonly property bool chosen: root.rate === step

            objectName: "rateCell" + step
            width: root.width / 5
            height: root.height

            NaroImage {
                objectName: "rateImage"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                width: 80
                height: 80
                sourceSize: Qt.size(160, 160)
                source: "qrc:/VelRecorderUtilsUI/images/UserRate/%1.png"
                        .arg(cell.chosen ? String(cell.step) : cell.step + "-" + cell.step)
            }
            NaroText {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                text: root.labels[cell.index]
                font.pixelSize: NaroTheme.fontSizeMedium
                font.bold: true
                color: cell.chosen ? NaroTheme.purpleColorHigh2 : NaroTheme.textLowColor
            }
            MouseArea {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100
                height: parent.height
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    root.rate = cell.step
                    cell.forceActiveFocus()
                }
            }
        }
    }
}
