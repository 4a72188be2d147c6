// Sends a command's usage events: the window record (when `activity` is given) and the
// analytics event with an empty window. Programs without the events object report nothing.
function report(window, activity, attributes, activityEx, attributesEx) {
    if (typeof gOrvaneInfoEvent === "undefined" || !gOrvaneInfoEvent)
        return
    if (activity)
        gOrvaneInfoEvent.sendInfo(window, activity, attributes || {})
    gOrvaneInfoEvent.sendInfoEx("", activityEx, attributesEx || {})
}
