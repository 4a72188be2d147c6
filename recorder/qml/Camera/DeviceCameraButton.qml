import QtQuick
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "../DeviceMenu"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The camera choice: a chosen camera becomes the engine's camera layer at once and shows in an
// always-on-top preview; a camera that cannot be opened is dropped again with an explanation.
// The choice is saved and restored at the next start.
DeviceIconButton {
    id: root

    property string currentWebcamDeviceId: ""
    property string currentWebcamDeviceName: ""
    // The id the change handler saw last: choosing the same camera again restarts nothing.
    property string previousDeviceId: ""
    property var cameraPreviewWindow: null

    signal cameraAccessBlocked()

    iconFontText: currentWebcamDeviceId !== "" ? "\ue60b" : "\ue63e"
    text: currentWebcamDeviceName !== "" ? currentWebcamDeviceName : qsTranslate("QObject", "Camera")
    enableButton: true

    function chooseCamera(deviceId, displayName) {
        currentWebcamDeviceName = displayName
        currentWebcamDeviceId = deviceId
        menu.hide()
    }

    function closePreview() {
        if (!cameraPreviewWindow)
            return
        cameraPreviewWindow.close()
        cameraPreviewWindow.destroy()
        cameraPreviewWindow = null
    }

    function __onCameraFailed(message) {
        console.warn("[QML] camera failed:", message)
        closePreview()
        currentWebcamDeviceName = ""
        currentWebcamDeviceId = ""
        previousDeviceId = ""
        if (Qt.platform.os === "osx") {
            cameraAccessBlocked()
            return
        }
        const dialog = blockedDialogComponent.createObject(root)
        if (!dialog)
            return
        dialog.showScreenCenter()
    }

    onCurrentWebcamDeviceIdChanged: {
        gNaroSettings.setValue("Orvane/SelectedWebcamDeviceId", currentWebcamDeviceId)
        gNaroSettings.setValue("Orvane/SelectedWebcamDeviceName", currentWebcamDeviceName)
        const previous = previousDeviceId
        previousDeviceId = currentWebcamDeviceId
        if (previous === currentWebcamDeviceId)
            return
        OrvaneEngine.removeAllCameraLayer()
        if (currentWebcamDeviceId === "") {
            closePreview()
            return
        }
        // Made without a parent: a window made under an item would get that item's window as
        // its transient parent, and the preview must stay up when the home window hides.
        if (!cameraPreviewWindow)
            cameraPreviewWindow = previewComponent.createObject(null)
        if (cameraPreviewWindow) {
            cameraPreviewWindow.show()
            cameraPreviewWindow.raise()
            cameraPreviewWindow.requestActivate()
        }
        OrvaneEngine.addCameraLayer(currentWebcamDeviceId, currentWebcamDeviceName, function() {},
                                    function(message) { root.__onCameraFailed(message) })
    }

    onClicked: {
        try {
            InfoRecord.home("Click_Camera")
        } catch (error) {
        }
        OrvaneEngine.refreshAvailableCameras()
        menu.showTargBottom(root)
    }

    Component.onDestruction: closePreview()

    Component.onCompleted: {
        const savedId = gNaroSettings.value("Orvane/SelectedWebcamDeviceId", "")
        if (!savedId)
            return
        Qt.callLater(() => {
            const list = OrvaneEngine.cameraListModel
            for (let row = 0; row < list.rowCount(); ++row) {
                const camera = list.deviceAt(row)
                if (camera.deviceId === savedId) {
                    root.currentWebcamDeviceName = camera.displayName
                    root.currentWebcamDeviceId = savedId
                    return
                }
            }
        })
    }

    Component {
        id: previewComponent
        CameraPreviewWindow {}
    }

    Component {
        id: blockedDialogComponent
        CameraAccessBlockedDialog {
            id: dialog
            onAccepted: dialog.destroy()
            onClosing: dialog.destroy()
        }
    }

    NaroWindowMenu {
        id: menu
        objectName: "cameraMenu"

        DeviceMenuRows {
            model: OrvaneEngine.cameraListModel
            delegate: NaroMenuItem {
                required property string cameraDeviceId
                required property string cameraDisplayName
                objectName: "cameraRow"
                width: parent ? parent.width : implicitWidth
                text: cameraDisplayName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: cameraDeviceId === root.currentWebcamDeviceId
                onClicked: root.chooseCamera(cameraDeviceId, cameraDisplayName)
            }
        }
        NaroMenuItem {
            objectName: "noCameraRow"
            text: qsTranslate("QObject", "Don't record Camera")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: root.currentWebcamDeviceId === ""
            onClicked: root.chooseCamera("", "")
        }
    }
}
