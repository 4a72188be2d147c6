import QtQuick

// The built-in mouse area of the M types: moves the look state of its parent between
// "normal", "hover" and "press" and emits the parent's signals after each change. A forbidden
// parent keeps its state and emits nothing from here.
MouseArea {
    id: area

    property bool forbidden: false
    // MImage's pressed signal carries the mouse event; the others have none.
    property bool pressedWithEvent: false

    anchors.fill: parent
    enabled: parent.enableMouse
    visible: parent.enableMouse
    hoverEnabled: parent.enableMouse
    cursorShape: containsMouse ? (forbidden ? Qt.ForbiddenCursor : Qt.PointingHandCursor)
                               : Qt.ArrowCursor

    onEntered: {
        if (forbidden)
            return
        parent.state = "hover"
        parent.entered()
    }
    onExited: {
        if (forbidden)
            return
        parent.state = "normal"
        parent.exited()
    }
    onPressed: mouse => {
        if (forbidden)
            return
        parent.state = "press"
        if (pressedWithEvent)
            parent.pressed(mouse)
        else
            parent.pressed()
    }
    onReleased: {
        if (forbidden)
            return
        parent.state = containsMouse ? "hover" : "normal"
        parent.released()
    }
    onClicked: {
        if (forbidden)
            return
        parent.clicked()
    }
}
