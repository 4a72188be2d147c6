#pragma once

#include "CBackgroundWindow.h"

#include <QRegion>

// The magnifier and cross hair of the automatic picking layer where no compositing manager
// runs: painted on the processor into a small picture that becomes the window's background,
// the window cut to what is painted so the screen shows around the box and through the cross
// hair. A pointer move is one small picture sent and the window moved, no OpenGL frame.
class CLoupeWindow : public CBackgroundWindow
{
    Q_OBJECT
    // The screen's picture (a CPixmapItem) it magnifies.
    Q_PROPERTY(QObject *picture READ picture WRITE setPicture NOTIFY pictureChanged)
public:
    explicit CLoupeWindow(QWindow *parent = nullptr);
    ~CLoupeWindow() override;

    QObject *picture() const { return m_picture; }
    void setPicture(QObject *picture);

    // pointer: in the holder's coordinates; bounds: the holder's size, near whose right and
    // bottom edges the box goes to the other side; the box's two lines of text.
    Q_INVOKABLE void follow(QPointF pointer, QSizeF bounds, const QString &position, const QString &colour);

    // The window's rectangle around a pointer, in the holder's coordinates, and the box's
    // corner in it.
    static QRectF frameAround(QPointF pointer, QSizeF bounds, QPointF *box = nullptr);

signals:
    void pictureChanged();

private:
    QImage paint(QPointF pointer, const QRectF &frame, QPointF box, const QString &position,
                 const QString &colour) const;

    QObject *m_picture = nullptr;
    QImage m_image;
    xcb_pixmap_t m_pixmap = 0;
    QSize m_pixmapSize;
    QPointF m_shapeBox; // the box's corner in the window the shape was cut for
    QSize m_shapeSize;
};
