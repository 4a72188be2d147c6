import QtQuick
import QtQuick.Controls
import VelRecorderUtilsUI

// Every widget of the set, each in a captioned cell, on the palette's background.
Rectangle {
    id: gallery
    width: 1200
    height: 820
    color: NaroTheme.backgroundColor

    property alias popup: popup
    property alias toolTip: toolTip

    component Cell: Column {
        property string caption
        default property alias content: holder.data
        spacing: 6
        width: 180
        NaroText { text: parent.caption; font.pixelSize: 12 }
        Item {
            id: holder
            width: 180
            height: childrenRect.height
        }
    }

    Flow {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 18

        Cell {
            caption: "CRectangle"
            Row {
                spacing: 8
                CRectangle { width: 40; height: 28; radius: 6 }
                CRectangle { width: 16; height: 16; groupName: "system_close_btn_bg" }
                CRectangle { width: 16; height: 16; groupName: "system_minimize_btn_bg" }
                CRectangle { width: 16; height: 16; groupName: "system_maximize_btn_bg" }
            }
        }
        Cell {
            caption: "CImage / CValueTips"
            Row {
                spacing: 8
                CImage { width: 24; height: 24 }
                CValueTips { text: "42" }
            }
        }
        Cell {
            caption: "CDropShadow"
            Item {
                width: 80
                height: 44
                Rectangle { id: shadowed; x: 8; y: 4; width: 60; height: 30; radius: 6; color: "#3B76FF" }
                CDropShadow { anchors.fill: shadowed; source: shadowed; verticalOffset: 3 }
            }
        }
        Cell {
            caption: "CLinearGradient"
            Item {
                width: 140
                height: 24
                Rectangle { id: gradientShape; anchors.fill: parent; radius: 12 }
                CLinearGradient { anchors.fill: gradientShape; source: gradientShape }
            }
        }
        Cell {
            caption: "CTextView / ETextLink"
            Column {
                spacing: 4
                CTextView { text: "Themed label" }
                ETextLink { text: "Read <a href=\"https://example.org/\">the guide</a>" }
            }
        }
        Cell {
            caption: "CTextField"
            Rectangle {
                width: 170; height: 32; radius: 8
                color: NaroTheme.backgroundHighColor
                CTextField { anchors.fill: parent; placeholderText: "Type a name" }
            }
        }
        Cell {
            caption: "CTextArea"
            Rectangle {
                width: 170; height: 60; radius: 8
                color: "#3f4553"
                CTextArea { anchors.fill: parent; text: "Two lines\nof themed text" }
            }
        }
        Cell {
            caption: "CToolTip"
            Item {
                width: 170; height: 40
                CToolTip { id: toolTip; text: "A themed hint"; x: 0; y: 0 }
            }
        }
        Cell {
            caption: "CBorderImage"
            CBorderImage { height: 30; text: "Nine-patch"; gapWidth: 16; border { left: 4; right: 4; top: 4; bottom: 4 } }
        }
        Cell {
            caption: "CRoundRectangle"
            Row {
                spacing: 8
                CRoundRectangle { width: 60; height: 30; radius: 10; color: "#3B76FF" }
                CRoundRectangle {
                    width: 60; height: 30; radius: 10
                    radiusCorners: Qt.AlignLeft | Qt.AlignTop | Qt.AlignBottom
                }
            }
        }
        Cell {
            caption: "CProgressBar"
            CProgressBar { width: 170; height: 12; value: 64 }
        }
        Cell {
            caption: "CSlider"
            CSlider { width: 170; height: 20; value: 40 }
        }
        Cell {
            caption: "CVolumeSlider"
            CVolumeSlider { width: 170; value: 70 }
        }
        Cell {
            caption: "CTabView"
            CTabView {
                width: 180; height: 70
                tabs: [{ title: "Video" }, { title: "Audio" }, {}]
                NaroText { text: "First page" }
                NaroText { text: "Second page" }
                NaroText { text: "Third page" }
            }
        }
        Cell {
            caption: "CChartView"
            CChartView {
                width: 180; height: 90
                sampleCount: 100
                spliteCount: 6
                Component.onCompleted: {
                    for (let x = 0; x <= 100; ++x) {
                        const y = 0.8 * Math.sin(x / 8) * Math.exp(-x / 80)
                        leftLineSeries.append(x, Math.abs(y))
                        rightLineSeries.append(x, -Math.abs(y))
                    }
                }
            }
        }
        Cell {
            caption: "EBorderRadius"
            Rectangle {
                width: 100; height: 50; color: "#3B76FF"
                EBorderRadius { anchors.fill: parent; cornerColor: gallery.color }
            }
        }
        Cell {
            caption: "ECheckBox / ECheckBoxAnim"
            Row {
                spacing: 8
                ECheckBox { width: 20; height: 20 }
                ECheckBox { width: 20; height: 20; checked: true }
                ECheckBox { width: 20; height: 20; half: true }
                ECheckBoxAnim { width: 20; height: 20 }
                ECheckBoxAnim { width: 20; height: 20; select: true }
            }
        }
        Cell {
            caption: "ECircleProgressBar"
            Row {
                spacing: 8
                ECircleProgressBar { width: 36; height: 36; progress: 0.25 }
                ECircleProgressBar { width: 36; height: 36; progress: 0.7 }
                ECircleProgressBar { width: 36; height: 36; progress: 1 }
            }
        }
        Cell {
            caption: "ECombox"
            ECombox { height: 30; text: "1920 x 1080"; minWidth: 100 }
        }
        Cell {
            caption: "EDoubleClick"
            Rectangle {
                width: 120; height: 30; radius: 4
                color: "transparent"
                border.color: NaroTheme.borderColor
                NaroText { anchors.centerIn: parent; text: "double-click area" }
                EDoubleClick { anchors.fill: parent }
            }
        }
        Cell {
            caption: "EDrawButton"
            EDrawButton { height: 32; buttonText: "Export"; iconWidth: 16; iconHeight: 16; iconTextGap: 6 }
        }
        Cell {
            caption: "ERoundShape / ERoundImage"
            Row {
                spacing: 8
                ERoundShape {
                    width: 60; height: 36; radius: 10
                    radiusCorners: Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
                    contentItem: Component { Rectangle { color: "#FF7965FF" } }
                }
                ERoundImage { width: 36; height: 36; image: "file://" + fixtureDir + "/square.png" }
                ERoundImage { width: 36; height: 36; imageGroupName: "any_picture" }
            }
        }
        Cell {
            caption: "ELoadingAnimSpin"
            Rectangle {
                width: 36; height: 36; radius: 8; color: "#3f4553"
                ELoadingAnimSpin { anchors.centerIn: parent; visible: gallery.visible }
            }
        }
        Cell {
            caption: "EProgressAnim"
            Column {
                spacing: 6
                EProgressAnim { width: 170; height: 6 }
                EProgressAnim { width: 170; height: 6; isDarkType: true }
            }
        }
        Cell {
            caption: "ESwitch"
            Row {
                spacing: 8
                ESwitch {}
                ESwitch { isChecked: true }
            }
        }
        Cell {
            caption: "EPopup"
            Item {
                width: 170; height: 70
                EPopup {
                    id: popup
                    width: 160; height: 60
                    modal: false
                    dim: false
                    closePolicy: Popup.NoAutoClose
                    NaroText { anchors.centerIn: parent; text: "Popup panel"; color: "#1A1A1A" }
                }
            }
        }
    }
}
