/*
 * Keeps the settings that capture back-ends share, signalling real changes only, and tells them
 * whether a frame would reach anyone.
 */
#include "ScreenCapture.h"

#include "frames/FrameData.h"

#include <QMetaMethod>

ScreenCapture::ScreenCapture(QObject *parent)
    : QObject(parent)
{
}

ScreenCapture::~ScreenCapture() = default;

void ScreenCapture::setLayerId(const QString &layerId)
{
    if (m_layerId == layerId)
        return;
    m_layerId = layerId;
    emit layerIdChanged();
}

void ScreenCapture::setCaptureFps(int fps)
{
    // 0 becomes 1, so a period worked out by dividing by the rate stays defined.
    const int clamped = qBound(1, fps, 120);
    if (m_captureFps == clamped)
        return;
    m_captureFps = clamped;
    emit captureFpsChanged();
}

bool ScreenCapture::hasFrameReceivers() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ScreenCapture::frameCaptured);
    return isSignalConnected(signal);
}
