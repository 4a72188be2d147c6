// Usage events of the recorder screens: each user action goes to both outlets of the program's
// usage-event object, the basic event and the analytics event ("_vrx" names).

function outlet() {
    return typeof gOrvaneInfoEvent !== "undefined" && gOrvaneInfoEvent ? gOrvaneInfoEvent : null
}

function send(window, activity, attributes, source) {
    const events = outlet()
    if (events)
        events.sendInfo(window, activity, attributes || {}, source || "")
}

function sendEx(name, properties) {
    const events = outlet()
    if (events)
        events.sendInfoEx("", name, properties || {}, "")
}

function clickStart(source) {
    send("Recoding_Screen", "Click_Start", {}, source)
    sendEx("Star_Recording_vrx", { "e_recordmode_vrx": source })
}

function exitRecording(source) {
    send("Recoding_Screen", "Click_CancelRecording", {}, source)
    sendEx("Exit_Recording_vrx", {})
}

function recordCustom(activity, attrMap) {
    send("Record_Custom", activity, attrMap, "")
}

function resultCustomRatio(aspectRatio) {
    send("Record_Custom", "Result_AspectRatio", { "AspectRatio": aspectRatio }, "")
    sendEx("Result_CustomRatio_vrx", { "e_AspectRatio_vrx": aspectRatio })
}

function recordWindow(activity, attrMap) {
    send("Record_Window", activity, attrMap, "")
}
