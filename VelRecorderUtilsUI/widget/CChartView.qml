import QtQuick
import QtCharts
import Toou2D

// An area chart on a rounded themed panel: the area between two line series over 0 to
// sampleCount across and -1 to 1 up, cut into spliteCount columns by thin dividers and by a
// centre line at 0. No axes, grid, labels or legend.
Rectangle {
    id: root

    property int sampleCount: 2000
    property int spliteCount: 20
    property alias leftLineSeries: upperSeries
    property alias rightLineSeries: lowerSeries
    property alias groupName: binder.groupName

    state: "normal"
    onGroupNameChanged: binder.initialize()

    Rectangle {
        width: 12
        height: 12
        radius: 4
        color: root.color
    }
    Rectangle {
        y: root.height - 12
        width: 12
        height: 12
        radius: 4
        color: root.color
    }
    CRectangle {
        width: root.width
        height: 12
        groupName: "chart_view_top_rect_bg"
        enabled: root.enabled
    }

    ChartView {
        id: chart
        objectName: "chart"
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        dropShadowEnabled: false
        backgroundRoundness: 4
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        plotArea: Qt.rect(0, 0, width, height)
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0
        legend.visible: false
        antialiasing: true
        animationOptions: ChartView.NoAnimation

        ValueAxis {
            id: axisX
            min: 0
            max: root.sampleCount
            visible: false
            gridVisible: false
            minorGridVisible: false
            labelsVisible: false
            lineVisible: false
        }
        ValueAxis {
            id: axisY
            min: -1
            max: 1
            gridLineColor: "#404060"
            visible: false
            gridVisible: false
            minorGridVisible: false
            labelsVisible: false
            lineVisible: false
        }
        AreaSeries {
            id: area
            axisX: axisX
            axisY: axisY
            borderWidth: 0
            upperSeries: LineSeries { id: upperSeries }
            lowerSeries: LineSeries { id: lowerSeries }
        }
    }

    Repeater {
        model: Math.max(0, root.spliteCount - 1)
        CRectangle {
            required property int index
            objectName: "divider"
            x: (index + 1) * ((root.width - 1) / root.spliteCount)
            width: 1
            height: root.height
            groupName: "chart_view_splite_line"
            enabled: root.enabled
        }
    }

    Rectangle {
        objectName: "centreLine"
        x: 0
        y: root.height / 2
        width: root.width
        height: 1
        color: area.color
    }

    TThemeBinder {
        id: binder
        className: "CRectangle"
        groupName: "chart_view_bg"
        state: root.enabled ? root.state : "disable"

        property alias color: root.color
        property alias areaSeriesColor: area.color
        property alias areaSeriesBorderColor: area.borderColor
        property alias radius: root.radius

        Component.onCompleted: initialize()
    }
}
