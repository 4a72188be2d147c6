import QtQuick

// The camera layouts, in timeline time.
BaseTrack {
    trackId: "camera"
    trackColor: "#7714C2"
    edgeColor: "#A330FA"
    trackIcon: "qrc:/edit/images/icons/icon-camera.png"
    implicitHeight: 40
    labelFunction: function(row) { return "Camera Layout" }
}
