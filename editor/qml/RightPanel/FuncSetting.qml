import QtQuick
import velrecorder_core 1.0

// The right panel's setting helper: every page changes a look setting through one of these
// functions, which writes the value and records it on the undo history.
//
// Sliders use the drag pattern: each call writes at once so the preview follows the drag, and
// the calls made on press (isChanging true) and release (isChanging false) bracket the drag
// into one undo step. Other controls make one step per change that actually changed something.
QtObject {
    id: helper

    // The value at the press of the slider drag in progress.
    property var dragStartValue: null

    function metadataOr(target) {
        return target ? target : globalEditMetadata
    }

    // A timeline element is recorded by its id: deleting it and undoing that makes a new
    // delegate object, and the step must still reach the element.
    function pushChange(object, key, old, now) {
        if (object.elementId !== undefined && rootSettingPanel.trackId !== "")
            UndoManager.pushTrackElementProperty(rootSettingPanel.trackId, object.elementId, key, old, now)
        else
            UndoManager.pushPropertyChange(object, key, old, now)
    }

    function handleUndoStep(isStart, key, value, target) {
        if (isStart) {
            dragStartValue = value
            return
        }
        const start = dragStartValue
        dragStartValue = null
        // A release whose press never reached us has nothing to undo to.
        if (start === null || start === undefined)
            return
        if (start !== value) {
            console.log("push undo change:", key, start, value)
            pushChange(metadataOr(target), key, start, value)
        }
    }

    function slide(name, key, v, isChanging, target) {
        const object = metadataOr(target)
        if (!object)
            return
        console.log(name, v, object[key])
        object[key] = v
        if (isChanging !== undefined)
            handleUndoStep(isChanging, key, object[key], target)
    }

    // One step from the old to the new value, only when the write changed the property (a
    // setter may clamp or refuse the value).
    function changeOnce(name, key, v, target) {
        const object = metadataOr(target)
        if (!object)
            return false
        const old = object[key]
        console.log(name, v, old)
        if (old === v)
            return false
        object[key] = v
        const now = object[key]
        if (now === old)
            return false
        pushChange(object, key, old, now)
        return true
    }

    // Writes and records one property inside an open macro.
    function record(object, key, v) {
        const old = object[key]
        object[key] = v
        pushChange(object, key, old, object[key])
    }

    function setBackgroundImagePath(gridview, idxSel) {
        console.log("setBackgroundImagePath", idxSel, globalEditMetadata.backgroundType)
        UndoManager.beginMacro("setBackgroundImagePath:" + idxSel)
        record(gridview, "selItemIndex", idxSel)
        record(globalEditMetadata, "backgroundType", EditMetadata.Wallpaper)
        UndoManager.endMacro()
    }

    function setBackgroundColor(gridview, idxSel, colorSel) {
        console.log("setBackgroundColor", idxSel, colorSel, globalEditMetadata.backgroundType)
        UndoManager.beginMacro("setBackgroundColor:" + idxSel)
        record(gridview, "selItemColor", String(colorSel))
        record(gridview, "selItemIndex", idxSel)
        record(globalEditMetadata, "backgroundType", EditMetadata.Color)
        UndoManager.endMacro()
    }

    function setBackgroundLocalImage(path) {
        const meta = globalEditMetadata
        console.log("setBackgroundLocalImage", path, meta.backgroundImagePath)
        if (path === meta.backgroundImagePath && meta.backgroundType === EditMetadata.Image)
            return
        // The kind first: undoing then hands the earlier picture back before the earlier kind
        // is restored, and the earlier kind is what stays.
        UndoManager.beginMacro("setBackgroundLocalImage")
        const oldType = meta.backgroundType
        meta.backgroundType = EditMetadata.Image
        UndoManager.pushPropertyChange(meta, "backgroundType", oldType, EditMetadata.Image)
        record(meta, "backgroundImagePath", path)
        UndoManager.endMacro()
    }

    function setPadding(v, isChanging) { slide("setPadding", "padding", v, isChanging) }
    function setRoundCorner(v, isChanging) { slide("setRoundCorner", "roundCorner", v, isChanging) }
    function setShowCursor(v) { changeOnce("setShowCursor", "showCursor", v) }
    function setCursorSize(v, isChanging) { slide("setCursorSize", "cursorSize", v, isChanging) }

    function setCursorStyle(gridview, idxSel) {
        console.log("setCursorStyle", idxSel, gridview.selItemIndex)
        record(gridview, "selItemIndex", idxSel)
    }

    function setShowCamera(v) { changeOnce("setShowCamera", "showCamera", v) }
    function setCameraPosType(v) { changeOnce("setCameraPosType", "cameraPosType", v) }

    function placeCustom(name, object, typeKey, posKey, pos) {
        console.log(name, pos, object[posKey])
        UndoManager.beginMacro(name)
        record(object, typeKey, 9)
        record(object, posKey, pos)
        UndoManager.endMacro()
    }

    function setCameraPos(pos) {
        placeCustom("setCameraPos", globalEditMetadata, "cameraPosType", "cameraPos", pos)
    }

    function setCameraSize(v, isChanging) { slide("setCameraSize", "cameraSize", v, isChanging) }
    function setCameraRoundCorner(v, isChanging) {
        slide("setCameraRoundCorner", "cameraRoundCorner", v, isChanging)
    }
    function setCameraMirror(v) { changeOnce("setCameraMirror", "cameraMirror", v) }
    function setShowSubtitle(v) { changeOnce("setShowSubtitle", "showSubtitle", v) }
    function setSubtitleFontSize(v, isChanging) {
        slide("setSubtitleFontSize", "subtitleFontSize", v, isChanging)
    }
    function setMuteSystem(v) { changeOnce("setMuteSystem", "muteSystem", v) }
    function setMuteMicro(v) { changeOnce("setMuteMicro", "muteMicro", v) }
    function setScreenAnimStyle(v) { changeOnce("setScreenAnimStyle", "screenAnimationStyle", v) }
    function setCursorAnimStyle(v) { changeOnce("setCursorAnimStyle", "cursorAnimationStyle", v) }

    function setSliceEditerSpeed(v, isChanging) {
        if (isChanging === true) {
            console.log("setSliceEditerSpeed start:", v)
        } else if (isChanging === false) {
            console.log("setSliceEditerSpeed end:", v)
            timelinePanel.setVideoTrackItemSpeed(rootSettingPanel.trackModelItem, v)
        }
    }

    // The element editors work on the bound element only; without one they change nothing.
    function bound() {
        return rootSettingPanel.trackModelItem
    }

    function setZoomEditerActive(v) {
        if (bound())
            changeOnce("setZoomEditerActive", "isActive", v, bound())
    }
    function setZoomEditerScale(v, isChanging) {
        if (bound())
            slide("setZoomEditerScale", "zooms", v, isChanging, bound())
    }
    function setCameraEditerPosType(v) {
        if (bound())
            changeOnce("setCameraEditerPosType", "posType", v, bound())
    }
    function setCameraEditerPos(pos) {
        if (bound())
            placeCustom("setCameraEditerPos", bound(), "posType", "position", pos)
    }
    function setCameraEditerSize(v, isChanging) {
        if (bound())
            slide("setCameraEditerSize", "size", v, isChanging, bound())
    }
    function setCameraEditerRoundCorner(v, isChanging) {
        if (bound())
            slide("setCameraEditerRoundCorner", "roundCorner", v, isChanging, bound())
    }
}
