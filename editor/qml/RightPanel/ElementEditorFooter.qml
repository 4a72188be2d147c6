import QtQuick

// The foot of an element editor: a filler that keeps the delete button at the bottom of the
// visible column, the delete button and a bottom margin.
Column {
    id: footer

    property real settingPanelHeight: 0
    property real upperHeight: 0

    signal deleteClicked()

    Item {
        width: 1
        height: Math.max(32, footer.settingPanelHeight - footer.upperHeight - 32 - 10)
    }
    PanelButton {
        objectName: "deleteElementButton"
        width: parent.width
        enabled: rootSettingPanel.trackCanDelete
        normalColor: "#FF1E252E"
        hoverColor: "#FFEE3E38"
        iconSource: "qrc:/images/icon-delete-48.png"
        iconHoverSource: "qrc:/images/icon-delete--hov48.png"
        text: qsTranslate("QObject", "Delete Scaling")
        onClicked: footer.deleteClicked()
    }
    Item { width: 1; height: 10 }
}
