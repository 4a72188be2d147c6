import QtQuick
import QtTest
import velrecorder_core

// The project model's types as QML sees them through the module.
TestCase {
    name: "CoreTypesInQml"

    HistoryListModel { id: history }

    function test_enumsAndCreatableHistory() {
        compare(CameraClip.BottomRight, 8)
        compare(CameraClip.Custom, 9)
        compare(LayerInfo.LayerType_Camera, 1)
        compare(HistoryListModel.DurationStringRole, 265)
        verify(history.count >= 0)
        verify(history.storagePath.length > 0)
        compare(Object.keys(history.get(0)).length, 0)
    }
}
