import QtQuick
import QtQuick.Controls
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The property area right of the preview: a strip of six page tabs and one page at a time,
// plus an editor page for the timeline element the user clicked.
Item {
    id: rootSettingPanel
    objectName: "rootSettingPanel"

    enum SettingType {
        Area = 0,
        Mouse = 1,
        Camera = 2,
        Subtitle = 3,
        Audio = 4,
        Effect = 5,
        SliceEdit = 6,
        ZoomEdit = 7,
        CameraEdit = 8
    }

    property int typeTabSelIndex: -1
    property int typeTabSelIndexOld: -1
    property string trackId: ""
    property bool trackCanDelete: true
    property var trackModelItem: null

    readonly property bool subtitleAvailable: {
        const generator = OrvaneEditor.subtitleGenerator()
        return generator ? generator.subtitleFeatureAvailable : false
    }
    readonly property var tabs: [
        { type: RightPanel.Area, glyph: "\ue61b", tip: qsTranslate("QObject", "Background") },
        { type: RightPanel.Mouse, glyph: "\ue61d", tip: qsTranslate("QObject", "Cursor") },
        { type: RightPanel.Camera, glyph: "\ue61c", tip: qsTranslate("QObject", "Camera") },
        { type: RightPanel.Subtitle, glyph: "\ue61a", tip: qsTranslate("QObject", "Captions") },
        { type: RightPanel.Audio, glyph: "\ue61f", tip: qsTranslate("QObject", "Audio") },
        { type: RightPanel.Effect, glyph: "\ue620", tip: qsTranslate("QObject", "Animations") }
    ]

    function editorPageOf(id) {
        switch (id) {
        case "video": return RightPanel.SliceEdit
        case "zoom": return RightPanel.ZoomEdit
        case "camera": return RightPanel.CameraEdit
        }
        return -1
    }

    function isEditorPage(page) {
        return page >= RightPanel.SliceEdit
    }

    function tabEnabled(type) {
        switch (type) {
        case RightPanel.Camera: return globalEditMetadata.cameraValid
        case RightPanel.Subtitle: return subtitleAvailable
        case RightPanel.Audio: return globalEditMetadata.audioValid
        }
        return true
    }

    function setTrackSettingPage(id, modelItem, canDelete) {
        const page = editorPageOf(id)
        if (page < 0)
            return
        if (!isEditorPage(typeTabSelIndex))
            typeTabSelIndexOld = typeTabSelIndex
        trackId = id
        trackCanDelete = canDelete
        trackModelItem = modelItem
        typeTabSelIndex = page
    }

    function trackItemRemoved(id, index) {
        if (id !== trackId || editorPageOf(id) < 0)
            return
        if (trackModelItem && trackModelItem.index !== index)
            return
        typeTabSelIndex = typeTabSelIndexOld
        trackId = ""
        trackModelItem = null
    }

    function closeElementEditor() {
        typeTabSelIndex = typeTabSelIndexOld
    }

    function selectTab(type) {
        typeTabSelIndex = type
        if (type === RightPanel.Effect)
            InfoEdit.clickAnimationEdit()
        else if (type === RightPanel.Audio)
            InfoEdit.clickAudioEdit()
        else if (type === RightPanel.Subtitle)
            InfoEdit.clickCaption()
    }

    Component.onCompleted: typeTabSelIndex = RightPanel.Area

    // A tab's page is built when the tab is first chosen and kept from then on, so what was set
    // on it stays; the editor opens with the first page only.
    component TabPage: Loader {
        property int page
        readonly property bool chosen: rootSettingPanel.typeTabSelIndex === page
        width: parent.width
        visible: chosen
        active: false
        onChosenChanged: if (chosen) active = true
    }

    FuncSetting {
        id: funcSetting
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: NaroTheme.currentTheme === 1 ? "#FFF5F5F5" : "#0FA1BBFF"
    }

    Column {
        id: tabStrip
        objectName: "tabStrip"
        x: 10
        y: 10
        width: 40
        spacing: 10

        Repeater {
            model: rootSettingPanel.tabs
            delegate: Item {
                id: tab
                objectName: "settingTab" + modelData.type
                readonly property bool selected: rootSettingPanel.typeTabSelIndex === modelData.type
                enabled: rootSettingPanel.tabEnabled(modelData.type)
                width: 40
                height: 40

                Image {
                    anchors.fill: parent
                    visible: tab.enabled && (tab.selected || tabMouse.containsMouse || tabMouse.pressed)
                    source: "qrc:/images/edit-img-hover.png"
                }
                NaroFontText {
                    anchors.centerIn: parent
                    text: modelData.glyph
                    font.pixelSize: 32
                    color: !tab.enabled ? NaroTheme.contrastAltLowColor
                         : tab.selected ? NaroTheme.textColor
                         : NaroTheme.currentTheme === 1 ? "#80000000" : NaroTheme.textAltMediumColor
                }
                MouseArea {
                    id: tabMouse
                    anchors.fill: parent
                    hoverEnabled: tab.enabled
                    enabled: tab.enabled
                    cursorShape: Qt.PointingHandCursor
                    onClicked: rootSettingPanel.selectTab(modelData.type)
                }
                NaroToolTip {
                    visible: tab.enabled && tabMouse.containsMouse
                    text: modelData.tip
                    y: tab.height + 4
                }
            }
        }
    }

    Rectangle {
        id: separator
        x: 60
        y: 10
        width: 1
        height: parent.height - 20
        color: NaroTheme.currentTheme === 1 ? "#E5E5E5" : "#202629"
    }

    Flickable {
        id: contentView
        objectName: "settingContentView"
        anchors.left: separator.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        contentWidth: width
        contentHeight: pages.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        ScrollBar.vertical: NaroScrollBar {
            policy: ScrollBar.AlwaysOn
            visible: contentView.contentHeight > contentView.height
            rightPadding: 2
        }

        Column {
            id: pages
            x: 10
            width: contentView.width - 26

            AreaSettingPanel {
                id: areaSettingPanel
                objectName: "areaSettingPanel"
                width: parent.width
                visible: rootSettingPanel.typeTabSelIndex === RightPanel.Area
            }
            TabPage {
                page: RightPanel.Mouse
                sourceComponent: MouseSettingPanel { objectName: "mouseSettingPanel" }
            }
            TabPage {
                page: RightPanel.Camera
                sourceComponent: CameraSettingPanel { objectName: "cameraSettingPanel" }
            }
            // Built by the subtitle screens; the panel works without it.
            TabPage {
                id: subtitlePage
                objectName: "subtitleSettingPanel"
                page: RightPanel.Subtitle
                source: rootSettingPanel.subtitleAvailable ? "qrc:/qml/Subtitle/SubtitleSettingPanel.qml" : ""
                onLoaded: {
                    if (item.hasOwnProperty("settingPanelHeight"))
                        item.settingPanelHeight = Qt.binding(function() { return contentView.height })
                }
            }
            TabPage {
                page: RightPanel.Audio
                sourceComponent: AudioSettingPanel { objectName: "audioSettingPanel" }
            }
            TabPage {
                page: RightPanel.Effect
                sourceComponent: EffectSettingPanel { objectName: "effectSettingPanel" }
            }
            Loader {
                objectName: "sliceEditerLoader"
                width: parent.width
                active: rootSettingPanel.typeTabSelIndex === RightPanel.SliceEdit
                visible: active
                sourceComponent: SliceEditerPanel {
                    settingPanelHeight: contentView.height
                    onClickBack: rootSettingPanel.closeElementEditor()
                }
            }
            Loader {
                objectName: "zoomEditerLoader"
                width: parent.width
                active: rootSettingPanel.typeTabSelIndex === RightPanel.ZoomEdit
                visible: active
                sourceComponent: ZoomEditerPanel {
                    settingPanelHeight: contentView.height
                    onClickBack: rootSettingPanel.closeElementEditor()
                }
            }
            Loader {
                objectName: "cameraEditerLoader"
                width: parent.width
                active: rootSettingPanel.typeTabSelIndex === RightPanel.CameraEdit
                visible: active
                sourceComponent: CameraEditerPanel {
                    settingPanelHeight: contentView.height
                    onClickBack: rootSettingPanel.closeElementEditor()
                }
            }
        }
    }

    CustomCameraDialog {
        id: customCameraDialog
        objectName: "customCameraDialog"
        property var customCallback: null
        onApplyCustomLayout: point => {
            if (customCallback)
                customCallback(point)
        }
    }
}
