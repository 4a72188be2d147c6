// The windows the application menus open: each is made from its document on first use, kept in
// the menu's slot and shown again later, so it keeps its state between showings.
var kFolder = "qrc:/VelRecorderUtilsUI/SettingsModule/"

// The object in `holder[slot]`, made now when the slot is empty. A document that cannot be
// made leaves the slot empty (the next use tries again) and gives null.
function ensure(holder, slot, document, parent, properties) {
    if (holder[slot])
        return holder[slot]
    const component = Qt.createComponent(kFolder + document)
    if (component.status !== Component.Ready) {
        console.warn("[AppMenu] cannot load", document + ":", component.errorString())
        return null
    }
    const made = component.createObject(parent, properties || {})
    if (!made) {
        console.warn("[AppMenu] cannot create", document + ":", component.errorString())
        return null
    }
    holder[slot] = made
    return made
}

// Shows the window centred over `over`, in front and active.
function present(window, over) {
    window.showWindowCenter(over || null)
    window.raise()
    window.requestActivate()
}

// The maker's support page (a setting) in the system's browser.
function openSupportPage(settings, defaultPage) {
    const page = settings ? String(settings.value("About/supportPage", defaultPage)) : defaultPage
    if (page !== "")
        Qt.openUrlExternally(page)
}
