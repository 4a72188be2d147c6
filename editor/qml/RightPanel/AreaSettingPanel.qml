import QtQuick
import QtQuick.Dialogs
import VelRecorderUtilsUI 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit
import "ListRows.js" as ListRows

// What fills the canvas around the recording (a wallpaper, a colour or an own picture), the
// padding around the recording and its corner radius.
//
// The grids' selections are the page's record of the chosen wallpaper and colour; the undo
// steps write them back. A grid hands its selection to its list, which makes it the project's
// background, only while the background is of the grid's kind, and a change of the kind hands
// over that kind's selection. So undoing and redoing in any order always ends on the
// background of that step.
Column {
    id: page

    readonly property int maxFileSize: 10 * 1024 * 1024
    property int bgTabSelIndex: -1
    property alias gridViewBg: gridViewBg
    property alias gridViewColor: gridViewColor
    property alias isShowFileInvalidTips: imageArea.isShowFileInvalidTips

    function gridHeight(grid, cell) {
        const perRow = Math.max(1, Math.floor(grid.width / cell))
        return Math.ceil((grid.model ? grid.model.rowCount() : 0) / perRow) * cell
    }

    function applyWallpaper() {
        const model = globalEditMetadata.backgroundListModel
        const id = ListRows.roleAt(model, gridViewBg.selItemIndex, BackgroundListModel.BackgroundIdRole)
        if (id === undefined)
            return
        console.log("setBgSelectedById:", id, model.setSelectedById(id))
    }

    function applyColor() {
        const model = globalEditMetadata.backgroundColorListModel
        const index = gridViewColor.selItemIndex
        const id = ListRows.roleAt(model, index, BackgroundColorListModel.Id)
        if (id === undefined)
            return
        if (index === 0 && gridViewColor.selItemColor !== "")
            model.setColorById(id, gridViewColor.selItemColor)
        console.log("setColorSelectedById:", id, gridViewColor.selItemColor, model.setSelectedById(id))
    }

    function applyImage() {
        // The same path written again brings its copy back when another kind was shown.
        const path = globalEditMetadata.backgroundImagePath
        if (path !== "")
            globalEditMetadata.backgroundImagePath = path
    }

    // Size check of a picked or dropped picture.
    function useLocalImage(path) {
        const size = QmlHelper.getFileSize(path)
        console.log("sel image file size:", size)
        if (size > maxFileSize) {
            imageArea.showTip()
            return false
        }
        funcSetting.setBackgroundLocalImage(path)
        return true
    }

    // The drop's local paths, or none when any of them is a folder or not a picture.
    function droppedImagePaths(urls) {
        if (!urls || urls.length === 0)
            return []
        const suffixes = NaroUtilsFunc.getBgImageSuffix()
        const paths = []
        for (let i = 0; i < urls.length; ++i) {
            const path = QmlHelper.urlDecode(NaroUtilsFunc.transLocalPath(urls[i].toString()))
            if (QmlHelper.isDirectory(path))
                return []
            if (suffixes.indexOf(QmlHelper.getExtension(path).toLowerCase()) < 0)
                return []
            paths.push(path)
        }
        return paths
    }

    function dropImages(urls) {
        const paths = droppedImagePaths(urls)
        if (paths.length > 0)
            useLocalImage(paths[0])
    }

    Connections {
        target: globalEditMetadata
        function onBackgroundTypeChanged() {
            switch (globalEditMetadata.backgroundType) {
            case EditMetadata.Wallpaper: page.applyWallpaper(); break
            case EditMetadata.Color: page.applyColor(); break
            case EditMetadata.Image: page.applyImage(); break
            }
        }
    }
    Component.onCompleted: bgTabSelIndex = globalEditMetadata.backgroundType
    Connections {
        target: rootSettingPanel
        function onTypeTabSelIndexChanged() {
            if (rootSettingPanel.typeTabSelIndex === 0)
                page.bgTabSelIndex = globalEditMetadata.backgroundType
        }
    }

    Item { width: 1; height: 10 }
    NaroText {
        text: qsTr("Background")
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    Item { width: 1; height: 12 }

    Flickable {
        width: parent.width
        height: 32
        contentWidth: subTabs.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: subTabs
            spacing: 10
            Repeater {
                model: [qsTr("wallpaper"), qsTr("Color"), qsTr("Image")]
                delegate: Rectangle {
                    objectName: "backgroundSubTab" + index
                    readonly property bool selected: page.bgTabSelIndex === index
                    width: Math.max(84, tabText.implicitWidth + 20)
                    height: 32
                    radius: 10
                    color: selected ? "#FF1B2A48"
                         : NaroTheme.currentTheme === 1 ? (tabMouse.containsMouse ? "#EBEDF1" : "#F0F2F5")
                         : (tabMouse.containsMouse ? "#FF2B323A" : "#FF1E252E")
                    border.width: selected ? 1 : 0
                    border.color: "#ff3466da"
                    NaroText {
                        id: tabText
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 14
                        color: parent.selected ? "#FFFFFF" : NaroTheme.contrastAltCenterColor
                    }
                    MouseArea {
                        id: tabMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            page.bgTabSelIndex = index
                            if (index === 1)
                                InfoEdit.clickColor()
                            else if (index === 2)
                                InfoEdit.clickBackgroundCustom()
                        }
                    }
                }
            }
        }
    }
    Item { width: 1; height: 10 }

    Item {
        id: contentArea
        objectName: "backgroundContentArea"
        readonly property real wantedHeight: page.bgTabSelIndex === 0 ? gridViewBg.height
                                           : page.bgTabSelIndex === 1 ? gridViewColor.height
                                           : page.bgTabSelIndex === 2 ? imageArea.height : 0
        // The first height is taken as it is; only later sub-tab changes animate.
        property bool animated: false
        width: parent.width
        height: wantedHeight
        clip: true
        Component.onCompleted: Qt.callLater(function() { contentArea.animated = true })
        Behavior on height {
            enabled: contentArea.animated
            NumberAnimation { duration: 250 }
        }

        NaroGridView {
            id: gridViewBg
            objectName: "gridViewBg"
            property int selItemIndex: -1
            visible: page.bgTabSelIndex === 0
            width: parent.width + 10
            height: page.gridHeight(gridViewBg, 40)
            cellWidth: 40
            cellHeight: 40
            interactive: false
            model: globalEditMetadata.backgroundListModel
            Component.onCompleted: selItemIndex = ListRows.firstRowWith(model, BackgroundListModel.BackgroundSelectedRole)
            onSelItemIndexChanged: {
                if (globalEditMetadata.backgroundType === EditMetadata.Wallpaper)
                    page.applyWallpaper()
            }
            delegate: Item {
                width: 40
                height: 40
                readonly property bool marked: globalEditMetadata.backgroundType === EditMetadata.Wallpaper
                                               && gridViewBg.selItemIndex === index
                Rectangle {
                    x: 0; y: 0
                    width: 32; height: 32
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: cellMouse.pressed || parent.marked ? "#FF3B76FF"
                                : cellMouse.containsMouse ? "#4DFFFFFF" : "transparent"
                }
                NaroImageMask {
                    x: 2; y: 2
                    width: 28; height: 28
                    radius: 8
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(56, 56)
                    source: backgroundThumbnailUrl
                    onStatusChanged: {
                        if (status === Image.Error)
                            source = "qrc:/images/background/default_image.png"
                    }
                }
                MouseArea {
                    id: cellMouse
                    width: 32; height: 32
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        InfoEdit.selectWallpaper()
                        funcSetting.setBackgroundImagePath(gridViewBg, index)
                    }
                }
            }
        }

        NaroGridView {
            id: gridViewColor
            objectName: "gridViewColor"
            property int selItemIndex: -1
            property string selItemColor: ""
            visible: page.bgTabSelIndex === 1
            width: parent.width + 10
            height: page.gridHeight(gridViewColor, 40)
            cellWidth: 40
            cellHeight: 40
            interactive: false
            model: globalEditMetadata.backgroundColorListModel
            Component.onCompleted: {
                const row = ListRows.firstRowWith(model, BackgroundColorListModel.IsSelect)
                selItemIndex = row
                selItemColor = row >= 0 ? ListRows.roleAt(model, row, BackgroundColorListModel.Color) : ""
            }
            onSelItemIndexChanged: colorApplyTimer.restart()
            onSelItemColorChanged: colorApplyTimer.restart()

            // Colour and index of one choice reach the list once, with the new colour.
            Timer {
                id: colorApplyTimer
                interval: 20
                onTriggered: {
                    if (globalEditMetadata.backgroundType === EditMetadata.Color)
                        page.applyColor()
                }
            }

            delegate: Item {
                width: 40
                height: 40
                readonly property bool marked: globalEditMetadata.backgroundType === EditMetadata.Color
                                               && gridViewColor.selItemIndex === index
                Rectangle {
                    width: 32; height: 32
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: colorMouse.pressed || parent.marked ? "#FF3B76FF"
                                : colorMouse.containsMouse ? "#4DFFFFFF" : "transparent"
                }
                Image {
                    x: 2; y: 2
                    width: 28; height: 28
                    visible: index === 0
                    source: "qrc:/images/background/select_color.png"
                }
                Rectangle {
                    x: 2; y: 2
                    width: 28; height: 28
                    radius: 8
                    visible: index !== 0
                    color: model.color
                }
                MouseArea {
                    id: colorMouse
                    width: 32; height: 32
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (index === 0) {
                            customColorDialog.selectedColor = model.color
                            customColorDialog.open()
                            return
                        }
                        InfoEdit.selectColor()
                        funcSetting.setBackgroundColor(gridViewColor, index, model.color)
                    }
                }
            }
        }

        ImageDropArea {
            id: imageArea
            objectName: "imageDropArea"
            visible: page.bgTabSelIndex === 2
            width: parent.width
            onPicked: path => {
                console.log("img path:", path)
                page.useLocalImage(path)
                const size = QmlHelper.getImageSize(path)
                InfoEdit.resultUploadPhoto(size.width + "*" + size.height)
            }
            onDropped: urls => page.dropImages(urls)
        }
    }

    Item { width: 1; height: 32 }
    LabelValueRow {
        width: parent.width
        text: qsTr("Padding")
        valueText: Math.trunc(globalEditMetadata.padding)
    }
    Item { width: 1; height: 12 }
    SettingSlider {
        objectName: "paddingSlider"
        width: parent.width
        from: 0
        to: 35
        boundValue: globalEditMetadata.padding
        change: funcSetting.setPadding
        onDragReleased: InfoEdit.resultBackgroundPadding(String(globalEditMetadata.padding))
    }

    Item { width: 1; height: 32 }
    LabelValueRow {
        width: parent.width
        text: qsTr("Rounded corners")
        valueText: Math.round(globalEditMetadata.roundCorner)
    }
    Item { width: 1; height: 12 }
    SettingSlider {
        objectName: "roundCornerSlider"
        width: parent.width
        from: 0
        to: 50
        boundValue: Math.round(globalEditMetadata.roundCorner)
        change: funcSetting.setRoundCorner
        onDragReleased: InfoEdit.resultBackgroundCorner(String(Math.round(globalEditMetadata.roundCorner)))
    }

    ColorDialog {
        id: customColorDialog
        objectName: "customColorDialog"
        title: qsTr("Please select the color")
        onAccepted: {
            InfoEdit.selectColor()
            funcSetting.setBackgroundColor(gridViewColor, 0, String(selectedColor))
        }
    }
}
