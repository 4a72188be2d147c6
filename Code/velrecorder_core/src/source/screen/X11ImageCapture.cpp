/*
 * Polls a screen area with core-protocol image requests and turns each complete reply into a
 * frame. startScreen() accepts only a 32-bit BGRX root, because captureOnce() counts four bytes
 * per pixel. On a tick, the image request and the reads beneath excluded windows go out before the
 * image reply is awaited. A tick that cannot be completed returns without a frame and leaves the
 * capture running.
 */
#include "X11ImageCapture.h"

#include "platform/x11/X11Connection.h"

#include <QDebug>

#include <cstdlib>

namespace {
const QString kPrefix = QStringLiteral("X11ImageCapture:");
}

X11ImageCapture::X11ImageCapture(QObject *parent)
    : X11CaptureBase(parent)
{
    keepPreviousFrames();
}

X11ImageCapture::~X11ImageCapture()
{
    if (isCapturing())
        stop();
}

bool X11ImageCapture::startWindow(WId window, QString layerId)
{
    Q_UNUSED(window)
    Q_UNUSED(layerId)
    qWarning().noquote() << "X11ImageCapture: 窗口捕获不支持，请使用 X11CompositeCapture";
    return false;
}

bool X11ImageCapture::startScreen(int screenIndex, QRect region, QString layerId)
{
    if (isCapturing())
        return false;
    if (!openForScreen(screenIndex, region, layerId, kPrefix))
        return false;
    // The format is known only once the connection is open, so a refusal has to close it again
    // before reporting.
    if (!connection()->rootIsBgrx32()) {
        qWarning().noquote() << "[XImage] 屏幕格式不是 32 位 BGRX";
        closeCapture();
        emit captureFailed(QStringLiteral("XImage: 不支持的屏幕像素格式"));
        return false;
    }
    beginTimer();
    qDebug().noquote() << "[Screen] X11ImageCapture 捕获已启动";
    return true;
}

void X11ImageCapture::captureOnce()
{
    QRect source;
    QRect geometry;
    if (!currentSource(&source, &geometry))
        return;

    const QRegion excluded = excludedArea(source);
    drainEvents();
    if (exclusionSettling())
        return;
    xcb_connection_t *c = connection()->get();
    xcb_generic_error_t *error = nullptr;
    const xcb_get_image_cookie_t image = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection()->root(), source.x(),
                                                       source.y(), source.width(), source.height(), ~0u);
    BeneathReads beneath = sendBeneathReads(source, excluded);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, image, &error);
    if (!reply) {
        // A screen that shrank under us answers BadMatch; the tick is skipped like any other.
        qWarning().noquote() << "[XImage] xcb_get_image 失败, 错误码:" << (error ? error->error_code : 0);
        std::free(error);
        applyBeneathReads(beneath, nullptr);
        return;
    }
    // Four bytes per pixel without row padding: 1920 x 1080 needs 8294400 bytes. A shorter reply
    // would be read past its end below.
    const int expected = source.width() * source.height() * 4;
    if (xcb_get_image_data_length(reply) < expected) {
        std::free(reply);
        applyBeneathReads(beneath, nullptr);
        return;
    }
    std::shared_ptr<FrameBuffer> buffer = takePixels(xcb_get_image_data(reply), source.width() * 4, source.size(), true);
    std::free(reply);
    // applyBeneathReads() stands first so that it runs even when takePixels() gave no buffer.
    if (!applyBeneathReads(beneath, buffer.get()) || !buffer)
        return;
    emitFrame(std::move(buffer), geometry);
}
