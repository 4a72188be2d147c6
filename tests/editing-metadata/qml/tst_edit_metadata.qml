import QtQuick
import QtTest
import velrecorder_core

// The editor's root declares one EditMetadata and binds it once the project is open.
TestCase {
    name: "EditMetadataInQml"

    EditMetadata {
        id: meta
        visible: false
    }

    // A panel's preset buttons bind the placement type; panels are made after init.
    Component {
        id: panelComponent
        QtObject {
            readonly property int posType: meta.cameraPosType
        }
    }

    SignalSpy {
        id: redraws
        target: meta
        signalName: "requestRefreshFrame"
    }

    function selectedRow(model, role) {
        for (let row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row, 0), role))
                return row
        }
        return -1
    }

    function test_bindReadAndWrite() {
        compare(meta.cursorListModel, null)
        meta.init(orvaneEditor)
        compare(meta.padding, 10)
        compare(meta.canvasRatioType, EditEnums.OriginalSize)
        compare(meta.backgroundType, EditMetadata.Color)

        const cursors = meta.cursorListModel
        const row = selectedRow(cursors, CursorListModel.IsSelect)
        verify(row >= 0)
        compare(cursors.data(cursors.index(row, 0), CursorListModel.Id), "007")
        const effects = meta.clickEffectListModel
        const effect = selectedRow(effects, ClickEffectListModel.IsSelect)
        compare(effects.data(effects.index(effect, 0), ClickEffectListModel.Type), ClickEffectListModel.Ripple)
        compare(meta.backgroundColorListModel.rowCount(), 14)

        meta.padding = 40
        compare(meta.padding, 35)
        compare(redraws.count, 1)
        meta.canvasRatioType = EditEnums.Ratio1_1
        compare(meta.canvasSize, Qt.size(1080, 1080))
        const panel = panelComponent.createObject(null)
        compare(panel.posType, CameraClip.BottomRight)
        meta.cameraPosType = CameraClip.TopLeft
        compare(panel.posType, CameraClip.TopLeft)
        compare(meta.cameraPos, Qt.point(0, 0))
        meta.cameraPos = Qt.point(0.1, 0.2) // a drag: the buttons show no preset any more
        compare(panel.posType, CameraClip.Custom)
        panel.destroy()
        meta.cursorAnimationStyle = EditEnums.Rapid
        compare(meta.cursorAnimationStyle, 3)
    }
}
