// One function per reported action of the recorder's screens. Every action goes out as a basic
// event (window, activity, attributes, source) and most also as an analytics event whose name
// ends in "_vrx". Analytics events carry no window and no source of their own.

function basic(window, activity, attributes, source) {
    if (attributes === undefined && source === undefined)
        gOrvaneInfoEvent.sendInfo(window, activity)
    else if (source === undefined)
        gOrvaneInfoEvent.sendInfo(window, activity, attributes)
    else
        gOrvaneInfoEvent.sendInfo(window, activity, attributes, source)
}

function analytics(name, properties) {
    gOrvaneInfoEvent.sendInfoEx("", name, properties || {}, "")
}

function orEmpty(map) {
    return map === undefined || map === null ? {} : map
}

function infoDevice(deviceInfo) { basic("Launch", "Info_Device", deviceInfo) }
function infoScreen(screenInfo) { basic("Launch", "Info_Screen", screenInfo) }
function infoMicrophone(micInfo) { basic("Launch", "Info_Microphone", micInfo) }
function infoCamera(cameraInfo) { basic("Launch", "Info_Camera", cameraInfo) }

function home(activity, source) {
    if (source === undefined)
        basic("Home", activity)
    else
        basic("Home", activity, {}, source)
}

function selectRecordMode(type) {
    var activity = "Click_Display"
    if (type === "Custom")
        activity = "Click_Custome"
    else if (type === "Window")
        activity = "Click_Window"
    basic("Home", activity)
    analytics("Select_RecordMode_vrx", { "e_recordmode_vrx": type })
}

function clickFile() {
    basic("Home", "Click_File", {}, "Home")
    analytics("Click_File_vrx", { "e_source": "Home" })
}

function clickStart(source) {
    basic("Recoding_Screen", "Click_Start", {}, source)
    analytics("Star_Recording_vrx", { "e_recordmode_vrx": source })
}

// A missing, empty or zero attribute is reported as an empty text.
function attributeText(attrs, name) {
    var value = attrs[name]
    if (value === undefined || value === null || value === "" || value === 0)
        return ""
    return value
}

function startRecording(source, attrs) {
    var attributes = orEmpty(attrs)
    basic("Recoding_Screen", "Start_Recording", attributes, source)
    analytics("Start_Recording_vrx", {
        "e_recordmode_vrx": (source === undefined || source === null || source === 0) ? "" : source,
        "e_screen_size_vrx": attributeText(attributes, "RecordSize"),
        "e_quality_vrx": attributeText(attributes, "Quality"),
        "e_video_frame_vrx": attributeText(attributes, "VideoFrame"),
        "e_microphone_vrx": attributeText(attributes, "Micophone"),
        "e_camera_vrx": attributeText(attributes, "Camera"),
        "e_systemaudio": attributeText(attributes, "SystemAudio"),
        "e_countdown_vrx": attributeText(attributes, "Countdown"),
        "e_recordcontent_vrx": attributeText(attributes, "RecordContent"),
        "e_desktopsettings": attributeText(attributes, "DesktopSetting")
    })
}

function exitRecording(source) {
    basic("Recoding_Screen", "Click_CancelRecording", {}, source)
    analytics("Exit_Recording_vrx", {})
}

function cancelRecording(source) {
    basic("Recoding_Screen", "Click_CancelRecord", {}, source)
    analytics("Cancel_Recording_vrx", {})
}

function recordCustom(activity, attrMap) { basic("Record_Custom", activity, orEmpty(attrMap)) }

function resultCustomRatio(aspectRatio) {
    basic("Record_Custom", "Result_AspectRatio", { "AspectRatio": aspectRatio })
    analytics("Result_CustomRatio_vrx", { "e_AspectRatio_vrx": aspectRatio })
}

function recordWindow(activity, attrMap) { basic("Record_Window", activity, orEmpty(attrMap)) }

function recording(activity, source) {
    if (source === undefined)
        basic("Recording", activity)
    else
        basic("Recording", activity, {}, source)
    analytics(activity + "_vrx", {})
}

function resultText(result) {
    return result === "Delete" ? "Success" : "Failed"
}

function resultDeleteRecording(result) {
    basic("Recording", "Result_DeleteRecording", { "Result": result })
    analytics("Result_DeleteRecording_vrx", { "e_result_vrx": resultText(result) })
}

function resultReRecording(result) {
    basic("Recording", "Result_ReRecording", { "Result": result })
    analytics("Result_ReRecording_vrx", { "e_result_vrx": resultText(result) })
}

function infoDiskFull(source) {
    basic("Recording", "Info_DiskFull")
    analytics("Info_DiskFull_vrx", source === undefined || source === "" ? {} : { "e_source": source })
}

function clickSet() {
    basic("Setting", "Click_Set")
    analytics("Click_Set_vrx", {})
}
