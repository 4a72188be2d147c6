/*
 * Converts Qt rectangles, points and sizes to JSON objects with named members and back. Each
 * reader looks up the keys its matching writer uses, so the two must change together.
 */
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// The project file's forms of rectangles, points and sizes. A missing member, or one of the
// wrong type, reads as 0; a value that is not an object reads as all zeros.
namespace JsonForm {

inline QJsonObject fromRect(const QRect &r)
{
    return { { QStringLiteral("x"), r.x() }, { QStringLiteral("y"), r.y() },
             { QStringLiteral("width"), r.width() }, { QStringLiteral("height"), r.height() } };
}

inline QJsonObject fromRectF(const QRectF &r)
{
    return { { QStringLiteral("x"), r.x() }, { QStringLiteral("y"), r.y() },
             { QStringLiteral("width"), r.width() }, { QStringLiteral("height"), r.height() } };
}

inline QJsonObject fromPointF(const QPointF &p)
{
    return { { QStringLiteral("x"), p.x() }, { QStringLiteral("y"), p.y() } };
}

inline QJsonObject fromSize(const QSize &s)
{
    // A default QSize is written as -1 by -1, and toSize reads that back as invalid.
    return { { QStringLiteral("width"), s.width() }, { QStringLiteral("height"), s.height() } };
}

inline QRect toRect(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    // toInt accepts only whole numbers in int range: a member of 10.5 reads as 0, so fractions
    // need toRectF.
    return QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                 o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
}

inline QRectF toRectF(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    return QRectF(o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble(),
                  o.value(QLatin1String("width")).toDouble(),
                  o.value(QLatin1String("height")).toDouble());
}

inline QPointF toPointF(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    return QPointF(o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble());
}

inline QSize toSize(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    // An empty object gives 0 by 0, which QSize counts as valid, unlike a default QSize. A caller
    // that needs to know whether a size was there must check the JSON value first.
    return QSize(o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
}

} // namespace JsonForm
