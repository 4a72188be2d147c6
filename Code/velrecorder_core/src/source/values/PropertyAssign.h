#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>

// Setters of the value objects compare first and announce only real changes. Doubles, points
// and rectangles of doubles compare with Qt's fuzzy comparison, member by member, so a value
// that differs only by rounding noise is not a change.
namespace PropertyAssign {

inline bool sameValue(double a, double b) { return qFuzzyCompare(a, b); }

inline bool sameValue(const QPointF &a, const QPointF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y());
}

inline bool sameValue(const QRectF &a, const QRectF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y())
        && qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

template <typename T>
bool sameValue(const T &a, const T &b) { return a == b; }

// Stores value and returns true when it differs from what is stored.
template <typename T>
bool assign(T &stored, const T &value)
{
    if (sameValue(stored, value))
        return false;
    stored = value;
    return true;
}

} // namespace PropertyAssign
