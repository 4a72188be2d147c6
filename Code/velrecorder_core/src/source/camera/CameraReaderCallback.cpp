/*
 * Converts each camera answer on the calling thread and queues the outcome for the capture's
 * thread. One mutex covers the conversion, the posting and the detaching, so the capture pointer
 * cannot be cleared halfway through an answer.
 */
#include "CameraReaderCallback.h"

#include "CameraCapture.h"

CameraReaderCallback::CameraReaderCallback(CameraCapture *capture, quint64 session,
                                           std::shared_ptr<FrameBufferPool> pool, FrameData::TextureFormat output)
    : m_capture(capture)
    , m_session(session)
    , m_output(output)
    , m_converter(std::move(pool))
{
}

void CameraReaderCallback::onReadSample(const CameraReadResult &result)
{
    // Held until the call is posted: detach() waits for a running conversion, and an answer that
    // arrives after it returns here.
    QMutexLocker lock(&m_mutex);
    if (!m_capture)
        return;
    CameraReadOutcome outcome;
    outcome.session = m_session;
    outcome.status = result.status;
    outcome.errorCode = result.errorCode;
    outcome.endOfStream = result.endOfStream;
    outcome.hadSample = result.status == CameraReadStatus::Ok && result.sample;
    // A sample that comes with the end of the stream is not converted, though hadSample still
    // reports it.
    if (outcome.hadSample && !outcome.endOfStream)
        outcome.buffer = m_converter.convert(*result.sample, m_output);

    // Posted with the capture as context: dropped, buffer and all, if the capture goes first.
    CameraCapture *capture = m_capture;
    QMetaObject::invokeMethod(
        capture, [capture, outcome]() { capture->processSample(outcome); }, Qt::QueuedConnection);
}

void CameraReaderCallback::detach()
{
    QMutexLocker lock(&m_mutex);
    m_capture = nullptr;
}
