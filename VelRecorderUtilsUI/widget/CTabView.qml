import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A tab bar of themed titles over a stack of pages: the items declared inside the view are
// its pages, in order; tabs lists one object with a title per page.
Item {
    id: root

    property int spacing: 20
    property int lineHeight: 3
    property int showHeight: 32
    property string activeGroupName: "tabview_active_color"
    property string normalGroupName: "tabview_normal_color"
    property int currentIndex: 0
    property var tabs: []
    default property alias contentChildren: pages.data

    implicitWidth: 200
    implicitHeight: showHeight + pages.implicitHeight

    onCurrentIndexChanged: if (bar.currentIndex !== currentIndex) bar.setCurrentIndex(currentIndex)

    Column {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: bar
            objectName: "tabBar"
            width: parent.width
            height: root.showHeight
            background: null
            currentIndex: root.currentIndex
            onCurrentIndexChanged: root.currentIndex = currentIndex

            Repeater {
                model: root.tabs
                TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool lit: TabBar.tabBar && TabBar.tabBar.currentIndex === index || hovered
                    padding: 0
                    height: root.showHeight
                    width: normalTitle.implicitWidth + 2 * root.spacing
                    background: null
                    contentItem: Item {
                        CTextView {
                            id: normalTitle
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: root.showHeight
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: tab.modelData && tab.modelData.title !== undefined ? tab.modelData.title : ""
                            groupName: root.normalGroupName
                            visible: !tab.lit
                        }
                        CTextView {
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: root.showHeight
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: normalTitle.text
                            groupName: root.activeGroupName
                            visible: tab.lit
                        }
                        CRectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: normalTitle.implicitWidth
                            height: root.lineHeight
                            groupName: "tabview_select_line"
                            visible: bar.currentIndex === tab.index
                        }
                    }
                }
            }
        }

        StackLayout {
            id: pages
            width: parent.width
            height: parent.height - root.showHeight
            currentIndex: bar.currentIndex
        }
    }
}
