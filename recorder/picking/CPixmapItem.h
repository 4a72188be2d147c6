#pragma once

#include <QObject>
#include <QPixmap>

// One grabbed screen picture, handed to QML (which owns it) and on to a PixmapDisplay.
class CPixmapItem : public QObject
{
    Q_OBJECT
public:
    explicit CPixmapItem(QPixmap pixmap, QObject *parent = nullptr);

    Q_INVOKABLE int width() const { return m_pixmap.width(); }
    Q_INVOKABLE int height() const { return m_pixmap.height(); }
    const QPixmap &pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
};
