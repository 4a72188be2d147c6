// Themed buttons take clicks only from the event loop's pass after their creation on, as they
// would for a user; a test click waits for that.
function click(testCase, button) {
    const inner = button.button || button
    testCase.tryVerify(() => inner.__componentCompleted !== false)
    testCase.mouseClick(button)
}

// A shown window is usable once it is active and its content has the window's size (the
// resize reaches the content a little after the activation).
function waitShown(testCase, window) {
    testCase.tryVerify(() => window.visible && window.active && window.contentItem.width === window.width
                       && window.contentItem.height === window.height)
}
