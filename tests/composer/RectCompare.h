#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cmath>

// Normalised rectangles compared to a millionth, and printed for failure messages.
inline bool sameRect(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6
        && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
}

inline QByteArray rectText(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x(), 0, 'g', 10).arg(r.y(), 0, 'g', 10)
        .arg(r.width(), 0, 'g', 10).arg(r.height(), 0, 'g', 10).toUtf8();
}
