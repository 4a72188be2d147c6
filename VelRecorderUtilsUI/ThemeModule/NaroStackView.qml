import QtQuick
import QtQuick.Controls.Basic

// A page stack whose pages appear and vanish at once.
StackView {
    id: control

    pushEnter: Transition {}
    pushExit: Transition {}
    popEnter: Transition {}
    popExit: Transition {}
    replaceEnter: Transition {}
    replaceExit: Transition {}
}
