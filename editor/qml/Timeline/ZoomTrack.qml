import QtQuick

// The zoom events, in timeline time.
BaseTrack {
    trackId: "zoom"
    trackColor: "#00979F"
    edgeColor: "#00B5BE"
    trackIcon: "qrc:/edit/images/icons/icon-zoom.png"
    implicitHeight: 40
    labelFunction: function(row) { return qsTr("Zoom %1X").arg(Number(row.zooms).toFixed(1)) }
}
