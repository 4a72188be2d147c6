#pragma once

#include "CameraFrameConverter.h"
#include "CameraSample.h"

#include <QMutex>

#include <memory>

class CameraCapture;
class FrameBufferPool;

// What the capture's thread learns of one read: the read's status and, for a picture, the
// converted buffer (null when the picture was unusable or no buffer was free).
struct CameraReadOutcome
{
    quint64 session = 0;
    CameraReadStatus status = CameraReadStatus::Ok;
    int errorCode = 0;
    bool endOfStream = false;
    bool hadSample = false;
    std::shared_ptr<const FrameBuffer> buffer;
};

// Receives the answers of a camera source on the source's reading thread, converts pictures
// there (so the GUI thread never decodes), and posts the outcome to the capture's thread.
// The capture detaches it when it stops; from then on answers are dropped.
class CameraReaderCallback
{
public:
    CameraReaderCallback(CameraCapture *capture, quint64 session, std::shared_ptr<FrameBufferPool> pool,
                         FrameData::TextureFormat output);

    void onReadSample(const CameraReadResult &result);
    void detach();

private:
    QMutex m_mutex;
    CameraCapture *m_capture;
    const quint64 m_session;
    const FrameData::TextureFormat m_output;
    CameraFrameConverter m_converter;
};
