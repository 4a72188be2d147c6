// Finding the screens' items by objectName across windows, popups and view delegates.

function __walk(object, visit, seen) {
    if (!object || seen.has(object))
        return
    seen.add(object)
    visit(object)
    if (object.contentItem)
        __walk(object.contentItem, visit, seen)
    const lists = [object.data, object.children, object.contentChildren]
    for (const list of lists) {
        if (!list)
            continue
        for (let i = 0; i < list.length; ++i)
            __walk(list[i], visit, seen)
    }
}

function findAll(root, name) {
    const found = []
    __walk(root, object => { if (object.objectName === name) found.push(object) }, new Set())
    return found
}

function find(root, name) {
    const found = findAll(root, name)
    return found.length > 0 ? found[0] : null
}

// The row of `name`s whose text is `text`.
function findText(root, name, text) {
    return findAll(root, name).find(item => item.text === text) || null
}

// Waits until the home window holds the focus. The window manager focuses a newly mapped window
// a moment after it appears; a menu opened before that focus arrives loses it and closes.
function activate(test, home) {
    home.requestActivate()
    test.tryVerify(() => home.active, 15000, "home window not active")
}

// Lets events run until `condition` holds or `timeoutMs` passes; returns whether it holds, so the
// caller can say what it saw when it does not.
function waitUntil(test, condition, timeoutMs) {
    const deadline = Date.now() + timeoutMs
    while (!condition() && Date.now() < deadline)
        test.wait(20)
    return condition()
}
