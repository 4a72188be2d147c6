/*
 * Talks to the X server through xcb to show pixmaps as a window's background. A pixmap comes from
 * createPixmap(), is filled by upload() and goes to present(), which sets, places and repaints it.
 * Each of these depends on ensureNative(), which creates the native window on first need. The
 * connection is Qt's own; the graphics context is made here on first use and freed in the
 * destructor.
 */
#include "CBackgroundWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CBackgroundWindow::CBackgroundWindow(QWindow *parent)
    : QWindow(parent)
{
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection)
        qWarning("[CBackgroundWindow] no X connection: the window shows nothing");
}

CBackgroundWindow::~CBackgroundWindow()
{
    if (m_connection && m_gc)
        xcb_free_gc(m_connection, m_gc);
}

void CBackgroundWindow::setHolder(QWindow *holder)
{
    if (holder == m_holder)
        return;
    m_holder = holder;
    if (holder)
        setScreen(holder->screen());
    emit holderChanged();
}

bool CBackgroundWindow::ensureNative()
{
    if (!m_connection)
        return false;
    // A known depth doubles as the sign that the native window exists, so the round trip to the
    // server below is not repeated. After a failed reply the depth stays 0 and the next call tries
    // again.
    if (m_depth)
        return true;
    create();
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, xcb_window_t(winId())), nullptr);
    if (g)
        m_depth = g->depth;
    std::free(g);
    return m_depth != 0;
}

xcb_pixmap_t CBackgroundWindow::createPixmap(QSize size)
{
    // 0 means no pixmap, and upload() and present() ignore it. Otherwise the caller owns the
    // pixmap and gives it back with freePixmap().
    if (!ensureNative() || size.isEmpty())
        return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_depth, pixmap, xcb_window_t(winId()), uint16_t(size.width()),
                      uint16_t(size.height()));
    return pixmap;
}

void CBackgroundWindow::freePixmap(xcb_pixmap_t &pixmap)
{
    if (m_connection && pixmap)
        xcb_free_pixmap(m_connection, pixmap);
    // Zeroed in the caller's variable, so a second call frees nothing.
    pixmap = 0;
}

xcb_gcontext_t CBackgroundWindow::gc()
{
    if (!m_gc && ensureNative()) {
        m_gc = xcb_generate_id(m_connection);
        // Keeps copies made with this context from sending exposure events back.
        const uint32_t noExposures[] = {0};
        xcb_create_gc(m_connection, m_gc, xcb_window_t(winId()), XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    }
    return m_gc;
}

void CBackgroundWindow::upload(const QImage &image, xcb_pixmap_t pixmap, QPoint at)
{
    if (!pixmap || image.isNull() || !gc())
        return;
    // 32 bits a pixel, blue first: what depth 24 and 32 use on the servers we run on.
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    const uint32_t bytesPerLine = uint32_t(pixels.width()) * 4;
    // The limit comes in units of 4 bytes, and 64 bytes are kept back for the request's header.
    // With 65535 units and rows of 1920 pixels, (262140 - 64) / 7680 gives 34 rows a request.
    const uint32_t maxRequest = xcb_get_maximum_request_length(m_connection) * 4;
    const int rowsPerRequest = std::max(1, int((maxRequest - 64) / bytesPerLine));
    for (int y = 0; y < pixels.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, pixels.height() - y);
        QByteArray data;
        const uchar *first = pixels.constScanLine(y);
        if (pixels.bytesPerLine() == qsizetype(bytesPerLine)) {
            // Rows without padding are wrapped without a copy, which works because pixels outlives
            // the request call. Padded rows are packed one by one below, since the server expects
            // width times 4 bytes a row.
            data = QByteArray::fromRawData(reinterpret_cast<const char *>(first), qsizetype(bytesPerLine) * rows);
        } else {
            for (int row = 0; row < rows; ++row)
                data.append(reinterpret_cast<const char *>(pixels.constScanLine(y + row)), bytesPerLine);
        }
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc, uint16_t(pixels.width()),
                      uint16_t(rows), int16_t(at.x()), int16_t(at.y() + y), 0, m_depth, uint32_t(data.size()),
                      reinterpret_cast<const uint8_t *>(data.constData()));
    }
}

qreal CBackgroundWindow::ratio() const
{
    return m_holder ? m_holder->devicePixelRatio() : devicePixelRatio();
}

QRect CBackgroundWindow::toNative(const QRectF &rect) const
{
    // The holder's corner as the X server has it: its screen's corner is not scaled, what lies
    // past it is.
    QPoint corner;
    if (m_holder) {
        // A screen at (1920, 0) with the holder at (2020, 50) and a ratio of 1.5 gives the corner
        // (1920 + 150, 0 + 75), which is (2070, 75).
        const QPoint screenCorner = m_holder->screen() ? m_holder->screen()->geometry().topLeft() : QPoint();
        corner = screenCorner + ((m_holder->position() - screenCorner) * ratio());
    }
    const qreal r = ratio();
    // At a ratio of 1.5, x 10.5 and width 20 run from 15.75 to 45.75, so left is 15, right 46 and
    // the width 31. At least 1 pixel remains, because X refuses a window of size 0.
    const int left = int(std::floor(rect.x() * r));
    const int top = int(std::floor(rect.y() * r));
    const int right = int(std::ceil((rect.x() + rect.width()) * r));
    const int bottom = int(std::ceil((rect.y() + rect.height()) * r));
    return QRect(corner.x() + left, corner.y() + top, std::max(1, right - left), std::max(1, bottom - top));
}

QRect CBackgroundWindow::holderNative() const
{
    if (!m_holder)
        return QRect();
    return toNative(QRectF(QPointF(0, 0), QSizeF(m_holder->size())));
}

void CBackgroundWindow::present(xcb_pixmap_t pixmap, const QRect &native, bool raise)
{
    if (!pixmap || !ensureNative())
        return;
    const xcb_window_t w = xcb_window_t(winId());
    if (pixmap != m_background) {
        const uint32_t background[] = {pixmap};
        xcb_change_window_attributes(m_connection, w, XCB_CW_BACK_PIXMAP, background);
        m_background = pixmap;
    }
    if (native != m_native || raise) {
        uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        // The server reads the values in the order of the mask bits; the stacking mode has the
        // highest bit used here and so comes fifth.
        uint32_t values[5] = {uint32_t(native.x()), uint32_t(native.y()), uint32_t(native.width()),
                              uint32_t(native.height())};
        if (raise) {
            mask |= XCB_CONFIG_WINDOW_STACK_MODE;
            values[4] = XCB_STACK_MODE_ABOVE;
        }
        xcb_configure_window(m_connection, w, mask, values);
        m_native = native;
    }
    // Zero width and height reach to the window's edges, so the whole window is repainted even
    // when neither pixmap nor place changed.
    xcb_clear_area(m_connection, 0, w, 0, 0, 0, 0);
    xcb_flush(m_connection);
    emit shown();
}
