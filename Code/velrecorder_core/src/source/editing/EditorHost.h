#pragma once

#include "velrecorder_core_global.h"

#include <QtPlugin>

class QObject;
class RecordMetadata;

// What EditMetadata needs of the editor facade: the open project and the calls that make the
// preview pick up a change. The facade implements it (with Q_INTERFACES(EditorHost)), so QML
// can hand the facade itself to EditMetadata.init. Each update call takes the preview's render
// lock itself and does nothing without an open project.
class VELRECORDER_CORE_EXPORT EditorHost
{
public:
    virtual ~EditorHost() = default;

    // The open project's metadata, owned by the facade; null when no project is open.
    virtual RecordMetadata *metadata() const = 0;
    // Keeps the EditMetadata (not owned) and follows its requestRefreshFrame (redraw) and
    // projectNameChanged (rename of the history entry).
    virtual void bindEditMetadata(QObject *editMetadata) = 0;
    // The composer adopts the project's canvasSize, then the preview redraws.
    virtual void updateCanvasSize() = 0;
    // The composer reloads the background record; no redraw of its own.
    virtual void updateBackground() = 0;
    // The composer reloads the cursor images of cursorStyleId; no redraw of its own.
    virtual void updateCursor() = 0;
    // The composer reloads the subtitle record; no redraw of its own.
    virtual void updateSubtitle() = 0;
};

#define EditorHost_iid "org.tarvoli.velrecorder.EditorHost"
Q_DECLARE_INTERFACE(EditorHost, EditorHost_iid)
