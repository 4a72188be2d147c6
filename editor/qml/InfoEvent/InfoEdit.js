// The editor's usage events: each function reports one user action through gOrvaneInfoEvent,
// first as a window record (sendInfo), then, for most actions, as an analytics event
// (sendInfoEx with an empty window). The library keeps no state.

function facade() {
    return typeof gOrvaneInfoEvent !== "undefined" ? gOrvaneInfoEvent : null
}

// Window record without attributes, then "<activity>_vrx" without properties.
function plain(window, activity) {
    const events = facade()
    if (!events)
        return
    events.sendInfo(window, activity)
    events.sendInfoEx("", activity + "_vrx", {})
}

// Window record only.
function recordOnly(window, activity, attributes, source) {
    const events = facade()
    if (!events)
        return
    if (source !== undefined)
        events.sendInfo(window, activity, attributes === undefined ? {} : attributes, source)
    else if (attributes !== undefined)
        events.sendInfo(window, activity, attributes)
    else
        events.sendInfo(window, activity)
}

// Window record, then the analytics event `eventName` with `properties`.
function both(window, activity, attributes, source, eventName, properties) {
    recordOnly(window, activity, attributes, source)
    const events = facade()
    if (events)
        events.sendInfoEx("", eventName, properties)
}

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

// --- Actions without arguments ---------------------------------------------------------------
function clickSet() { plain("Setting", "Click_Set") }
function selectWallpaper() { plain("Edit_Background", "Select_Wallpaper") }
function selectColor() { plain("Edit_Background", "Select_Color") }
function clickAnimationEdit() { plain("Edit_Animation", "Click_AnimationEdit") }
function clickHideCursor() { plain("Edit_Cursor", "Click_HideCursor") }
function selectCursorStyle() { plain("Edit_Cursor", "Select_CursorStyle") }
function clickMicrophoneMute() { plain("Edit_Audio", "Click_MicrophoneMute") }
function clickAudioEdit() { plain("Edit_Audio", "Click_AudioEdit") }
function clickSystemMute() { plain("Edit_Audio", "Click_SystemMute") }
function clickHideCamera() { plain("Edit_Camera", "Click_HideCamera") }
function clickCameraMirror() { plain("Edit_Camera", "Click_CameraMirror") }
function clickExportVideo() { plain("Export", "Click_ExportVideo") }
function clickCancelExport() { plain("Export", "Click_CancelExport") }
function clickExportFile() { plain("Export", "Click_ExportFile") }
function clickExportRetry() { plain("Export", "Click_ExportRetry") }
function clickCaption() { plain("Edit_Caption", "Click_Caption") }
function clickGenerate() { plain("Edit_Caption", "Click_Generate") }
function clickRetryModel() { plain("Edit_Caption", "Click_RetryModel") }
function clickRetryGenerate() { plain("Edit_Caption", "Click_RetryGenerate") }
function clickCaptionSwitch() { plain("Edit_Caption", "Click_CaptionSwitch") }
function clickCaptionLocation() { plain("Edit_Caption", "Click_CaptionLocation") }
function clickEditCaption() { plain("Edit_Caption", "Click_EditCaption") }
function clickCaptionText() { plain("Edit_Caption", "Click_CaptionText") }
function clickExportGenerate() { plain("Edit_Caption", "Click_ExportGenerate") }
function clickTimeTrack() { plain("Track", "Click_TimeTrack") }
function clickZoomTrack() { plain("Track", "Click_ZoomTrack") }
function clickZoomSwitch() { plain("Track", "Click_ZoomSwitch") }
function clickCameraTrack() { plain("Track", "Click_CameraTrack") }
function clickCutTimeTrack() { plain("Track", "Click_CutTimeTrack") }
function infoFailedOpen() { plain("Error_OpenFile", "Info_FailedOpen") }

// A window record with an empty attribute map, then the analytics event.
function clickUploadPhoto() { both("Edit_Background", "Click_UploadPhoto", {}, undefined, "Click_UploadPhoto_vrx", {}) }

// --- Window record only ------------------------------------------------------------------------
function clickColor() { recordOnly("Edit_Background", "Click_Color") }
function clickBackgroundCustom() { recordOnly("Edit_Background", "Click_BackgroundCustom") }
function clickLanguage() { recordOnly("Edit_Caption", "Click_Language") }
function clickCancelGenerate() { recordOnly("Edit_Caption", "Click_CancelGenerate") }
function clickRest(source) { recordOnly("Track", "Click_Rest", {}, text(source)) }

// --- Actions with values -----------------------------------------------------------------------
function resultUploadPhoto(resolution) {
    both("Edit_Background", "Result_BackgroundCustom", { "Resolution": resolution }, undefined,
         "Result_BackgroundCustom_vrx", {})
}
function resultBackgroundPadding(padding) {
    both("Edit_Background", "Result_BackgroundPadding", { "Padding": padding }, undefined,
         "Result_BackgroundPadding_vrx", { "e_padding_value_vrx": padding })
}
function resultBackgroundCorner(roundedCorners) {
    both("Edit_Background", "Result_BackgroundCorner", { "Rounded corners": roundedCorners }, undefined,
         "Result_BackgroundCorner_vrx", { "e_roundedcorner_value_vrx": roundedCorners })
}
function resultScreenAnimation(style) {
    both("Edit_Animation", "Result_ScreenAnimation", { "Screen": style }, undefined,
         "Result_ScreenAnimation_vrx", { "e_screeen_animation": style })
}
function resultCursorAnimation(style) {
    both("Edit_Animation", "Result_CursorAnimation", { "Cursor": style }, undefined,
         "Result_CursorAnimation_vrx", { "e_cursor_animation": style })
}
function clickCursorSize(size) {
    both("Edit_Cursor", "Click_CursorSize", { "Size": size }, undefined, "Result_CursorSize_vrx", { "e_size": size })
}
function resultCameraLocation(location, source) {
    both("Edit_Camera", "Result_CameraLocation", { "Location": location }, source,
         "Result_CameraLocation_vrx", { "e_camera_location": location })
}
function clickCustomCamera(source) {
    both("Edit_Camera", "Click_CustomCamera", {}, source, "Click_CustomCamera_vrx", {})
}
function clickCameraSize(size, source) {
    both("Edit_Camera", "Click_CameraSize", { "Size": size }, source,
         "Result_CameraSize_vrx", { "e_size": size, "e_source": text(source) })
}
function clickCameraCorners(roundedCorners, source) {
    both("Edit_Camera", "Click_CameraCorners", { "Rounded corners": roundedCorners }, source,
         "Result_CameraCorners_vrx", { "e_roundedcorner_value_vrx": roundedCorners, "e_source": text(source) })
}
function editName() { both("Export", "Edit_Name", undefined, undefined, "Click_EditName_vrx", {}) }
function resultChangeResolution(resolution) {
    both("Export", "Result_ChangeResolution", { "Resolution": resolution }, undefined,
         "Result_ChangeResolution_vrx", { "e_resolution_vrx": resolution })
}
function resultChangeFrame(frame) {
    both("Export", "Result_ChangeFrame", { "Frame": frame }, undefined,
         "Result_ChangeFrame_vrx", { "e_frame_vrx": frame })
}
function resultChangeQuality(quality) {
    both("Export", "Result_ChangeQuality", { "Quality": quality }, undefined,
         "Result_ChangeQuality_vrx", { "e_quality_vrx": quality })
}
function infoExport() { both("Export", "Info_Export", undefined, undefined, "Info_Export", {}) }
function resultExport(result, duration, size) {
    both("Export", "Result_Export", { "Result": result, "Duration": duration, "Size": size }, undefined,
         "Result_Export_vrx", { "e_result_vrx": result })
}
function selectLanguage(language) {
    both("Edit_Caption", "Select_Language", { "Language": language }, undefined,
         "Select_Language_vrx", { "e_language_vrx": language })
}
function selectModel(model) {
    both("Edit_Caption", "Select_Model", { "Model": model }, undefined, "Select_Model_vrx", { "e_model_vrx": model })
}
function resultDownloadModel(result) {
    both("Edit_Caption", "Result_DownloadModel", { "Result": result }, undefined,
         "Result_DownloadModel_vrx", { "e_result_vrx": result })
}
function resultCaptionGenerate(result) {
    both("Edit_Caption", "Result_CaptionGenerate", { "Result": result }, undefined,
         "Result_CaptionGenerate_vrx", { "e_result_vrx": result })
}
function clickCaptionSize(size) {
    both("Edit_Caption", "Click_CaptionSize", { "Size": size }, undefined, "Click_CaptionSize_vrx", { "e_size": size })
}
function clickReturn(source) {
    both("Track", "Click_Return", {}, text(source), "Click_Return_vrx", { "e_source": text(source) })
}
function resultVideoSpeed(speed) {
    both("Track", "Result_VideoSpeed", { "Speed": speed }, undefined,
         "Result_VideoSpeed_vrx", { "e_video_speed_vrx": speed })
}
function clickApplyAll(source) {
    both("Track", "Click_ApplyAll", {}, text(source), "Click_ApplyAll_vrx", { "e_source": text(source) })
}
function clickDeleteExcerpt(source) {
    both("Track", "Click_DeleteExcerpt", {}, text(source), "Click_DeleteExcerpt_vrx", { "e_source": text(source) })
}

const trackResultActivities = { "video": "Result_TimeTrack", "zoom": "Result_ZoomTrack", "camera": "Result_CameraTrack" }
function resultTrack(trackId, result) {
    const activity = trackResultActivities[trackId]
    if (activity === undefined)
        return
    both("Track", activity, { "Result": result }, undefined, activity + "_vrx", { "e_edittrack_vrx": result })
}
function resultZoomLevel(scalingLevel) {
    both("Track", "Result_ZoomLevel", { "Scaling Level": scalingLevel }, undefined,
         "Result_ZoomLevel_vrx", { "e_zoomlevel_vrx": scalingLevel })
}

const addTrackActivities = { "zoom": "Click_AddZoomTrack", "camera": "Click_AddCameraTrack" }
function clickAddTrack(trackId) {
    const activity = addTrackActivities[trackId]
    if (activity === undefined)
        return
    plain("Track", activity)
}

function clickFile() { both("Home", "Click_File", {}, "Edit", "Click_File_vrx", { "e_source": "Edit" }) }
