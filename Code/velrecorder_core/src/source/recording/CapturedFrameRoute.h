#pragma once

#include "velrecorder_core_global.h"

#include <QMutex>
#include <QString>

class FrameData;
class RecordSession;

// The way capture threads hand frames to the running recording without the GUI thread: the
// record controller puts its session here (GUI thread) and takes it away before deleting it.
class VELRECORDER_CORE_EXPORT CapturedFrameRoute
{
public:
    void setSession(RecordSession *session);
    // Any thread. True when the frame needs nothing more (taken by the session, or there is no
    // recording); false when it must go on to the GUI thread (its layer has no encoder yet).
    // The frame stays the caller's.
    bool deliver(const QString &layerId, FrameData *frame);

private:
    QMutex m_mutex;
    RecordSession *m_session = nullptr;
};
