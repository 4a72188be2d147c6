import QtQuick
import QtTest
import OrvaneEngine 1.0
import "qrc:/qml/Home"
import "HomeTest.js" as HomeTest

// The start after tst_camera_choice.qml chose "Acme Desk Cam": the camera comes back.
Item {
    id: root

    Component {
        id: homeComponent
        RecordMainWindow {}
    }

    TestCase {
        name: "CameraAtTheNextStart"
        when: windowShown

        function test_savedCameraIsAddedAgain() {
            const cameraId = OrvaneEngine.cameraListModel.deviceAt(0).deviceId
            compare(testSupport.storedSetting("Orvane/SelectedWebcamDeviceId"), cameraId)
            compare(testSupport.cameraLayerCount(), 0)

            const home = createTemporaryObject(homeComponent, null)
            tryVerify(() => home.visible)
            const button = HomeTest.find(home, "cameraButton")
            tryCompare(button, "currentWebcamDeviceId", cameraId)
            compare(button.text, "Acme Desk Cam")
            compare(testSupport.cameraLayerCount(), 1)
            verify(button.cameraPreviewWindow)
            tryVerify(() => button.cameraPreviewWindow.visible)
            compare(testSupport.cameraOpens(), 1)
            button.closePreview()
        }
    }
}
