/*
 * Paints a fixed red square at the item's origin, whatever size the item has.
 */
#include "VelRecorderUtilsUI.h"

#include <QPainter>
#include <QPen>

VelRecorderUtilsUI::VelRecorderUtilsUI(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void VelRecorderUtilsUI::paint(QPainter *painter)
{
    const QColor red(255, 0, 0);
    // The pen is centred on the outline, so it reaches one unit beyond the square on each side.
    painter->setPen(QPen(red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(red);
    painter->drawRect(QRectF(0, 0, 100, 100));
}
