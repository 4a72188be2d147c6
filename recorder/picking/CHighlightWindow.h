#pragma once

#include "CBackgroundWindow.h"

#include <QColor>
#include <QRectF>

// The highlight of the automatic picking layer where no compositing manager runs: the grabbed
// screen clear over the region, dimmed around it as the picking window below shows it, with
// the handles' dots and dashed edges. Composed in the X server from the picture sent once
// (clear and dimmed), so a new highlight is a few copies and a move of this window.
class CHighlightWindow : public CBackgroundWindow
{
    Q_OBJECT
    // The screen's picture (a CPixmapItem), as the picking window shows it.
    Q_PROPERTY(QObject *picture READ picture WRITE setPicture NOTIFY pictureChanged)
    // The window's area and its clear part, in the holder's coordinates.
    Q_PROPERTY(QRectF area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(QRectF clear READ clear WRITE setClear NOTIFY clearChanged)
    Q_PROPERTY(QColor handleColor READ handleColor WRITE setHandleColor NOTIFY handleColorChanged)
public:
    explicit CHighlightWindow(QWindow *parent = nullptr);
    ~CHighlightWindow() override;

    QObject *picture() const { return m_picture; }
    void setPicture(QObject *picture);
    QRectF area() const { return m_area; }
    void setArea(const QRectF &area);
    QRectF clear() const { return m_clear; }
    void setClear(const QRectF &clear);
    QColor handleColor() const { return m_handleColor; }
    void setHandleColor(const QColor &colour);

    // The picture as the picking window dims it: black at 60 % over each pixel.
    static QImage dimmed(const QImage &picture);

signals:
    void pictureChanged();
    void areaChanged();
    void clearChanged();
    void handleColorChanged();

private:
    // Sides of the area change one by one: the window is placed once per event-loop pass.
    void schedule();
    void place();
    void drawHandles(xcb_pixmap_t target, const QRectF &zone, const QPointF &origin);

    QObject *m_picture = nullptr;
    QRectF m_area;
    QRectF m_clear;
    QColor m_handleColor = QColor(0x93, 0x61, 0xff);
    bool m_pending = false;
    xcb_pixmap_t m_clearPicture = 0;
    xcb_pixmap_t m_dimmedPicture = 0;
    xcb_pixmap_t m_composed = 0;
    QSize m_composedSize;
};
