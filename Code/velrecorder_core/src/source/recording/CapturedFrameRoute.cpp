/*
 * One mutex covers both swapping the session pointer and using it, so setSession(nullptr) returns
 * only when no delivery is still running.
 */
#include "recording/CapturedFrameRoute.h"

#include "recording/RecordSession.h"

void CapturedFrameRoute::setSession(RecordSession *session)
{
    QMutexLocker lock(&m_mutex);
    m_session = session;
}

bool CapturedFrameRoute::deliver(const QString &layerId, FrameData *frame)
{
    QMutexLocker lock(&m_mutex);
    return !m_session || m_session->takeCapturedFrame(layerId, frame);
}
