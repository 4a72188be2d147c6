/*
 * Moves the by-value pixmap into the member, avoiding a further copy.
 */
#include "CPixmapItem.h"

CPixmapItem::CPixmapItem(QPixmap pixmap, QObject *parent)
    : QObject(parent)
    , m_pixmap(std::move(pixmap))
{
}
