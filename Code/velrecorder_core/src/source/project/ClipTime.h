#pragma once

#include <QVariant>

#include <algorithm>
#include <cmath>

// Clip and event times given as variants (QML's JavaScript numbers, maps from the screens):
// whole milliseconds, rounded. Rounding a number beyond the 64-bit range is undefined, so such
// numbers stop at the largest exact one; not a number is 0.
namespace ClipTime {

inline qlonglong msFrom(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        constexpr double kLargestExact = 9007199254740991.0;  // 2^53 - 1
        const double ms = value.toDouble();
        return std::isnan(ms) ? 0 : qRound64(std::clamp(ms, -kLargestExact, kLargestExact));
    }
    return value.toLongLong();
}

} // namespace ClipTime
