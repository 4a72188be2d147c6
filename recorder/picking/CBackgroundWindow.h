#pragma once

#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

// A plain X window whose pixels are a pixmap in the X server, set as its background: the server
// paints it on every exposure and move, so showing a new picture costs no frame of ours and no
// OpenGL. Without a compositing manager what follows the pointer rides in such windows.
// Input-transparent, never focused, above the window manager's windows.
class CBackgroundWindow : public QWindow
{
    Q_OBJECT
    // The picking window it stands over; its rectangles are in that window's coordinates.
    Q_PROPERTY(QWindow *holder READ holder WRITE setHolder NOTIFY holderChanged)
public:
    explicit CBackgroundWindow(QWindow *parent = nullptr);
    ~CBackgroundWindow() override;

    QWindow *holder() const { return m_holder; }
    void setHolder(QWindow *holder);

    // Where the window stands in the X server's pixels (root coordinates); empty while hidden.
    QRect nativeGeometry() const { return isVisible() ? m_native : QRect(); }

signals:
    void holderChanged();
    // After the X server has been sent a new place or picture.
    void shown();

protected:
    xcb_connection_t *connection() const { return m_connection; }
    // A pixmap of the window's depth in the X server; none without an X connection.
    xcb_pixmap_t createPixmap(QSize size);
    void freePixmap(xcb_pixmap_t &pixmap);
    // Sends a picture of Format_RGB32 or ARGB32 into a pixmap of its size, in pieces the server
    // takes in one request each.
    void upload(const QImage &image, xcb_pixmap_t pixmap, QPoint at = {});
    xcb_gcontext_t gc();
    // A rectangle of the holder's coordinates in the X server's pixels, edges rounded outwards.
    QRect toNative(const QRectF &rect) const;
    qreal ratio() const;
    // The holder's rectangle in the X server's pixels.
    QRect holderNative() const;
    // Shows `pixmap` as the window's pixels at `native`: moves and resizes it at once and
    // repaints it from the pixmap (also when only the pixmap's content changed); `raise` puts it
    // above every other window.
    void present(xcb_pixmap_t pixmap, const QRect &native, bool raise = false);

private:
    bool ensureNative();

    QWindow *m_holder = nullptr;
    xcb_connection_t *m_connection = nullptr;
    uint8_t m_depth = 0;
    xcb_gcontext_t m_gc = 0;
    xcb_pixmap_t m_background = 0; // as set on the window
    QRect m_native;
};
