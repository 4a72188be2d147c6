/*
 * Computes what a timeline edit does to a single element's times, as pure functions on
 * milliseconds that keep no state. Spans touching a removed range's edge come out the same as
 * spans just outside it.
 */
#include "TimelineRules.h"

#include <algorithm>
#include <cmath>

namespace TimelineRules {

qint64 timelineLength(qint64 modelLength, double speed)
{
    return qint64(std::trunc(double(modelLength) / (speed > 0 ? speed : 1.0)));
}

Span removeRange(Span span, qint64 rangeStart, qint64 rangeEnd)
{
    const qint64 removed = rangeEnd - rangeStart;
    if (span.end < rangeStart)
        return span;
    if (span.start > rangeEnd)
        return { span.start - removed, span.end - removed };
    if (span.start >= rangeStart && span.end <= rangeEnd)
        return { rangeStart, rangeStart };
    if (span.start < rangeStart && span.end <= rangeEnd)
        return { span.start, rangeStart };
    if (span.start < rangeStart)
        return { span.start, span.end - removed };
    return { rangeStart, span.end - removed };
}

// With ps 1000, pe 3000 and newPe 2000, k is 0.5, so a span of 2000 to 4000 becomes 1500 to 3000:
// its start is scaled, its end moves back by 1000.
Span scaleOver(Span span, qint64 ps, qint64 pe, qint64 newPe)
{
    // An empty range must return here, or k would divide by zero.
    if (span.end <= ps || pe <= ps)
        return span;
    if (span.start >= pe)
        return { span.start + newPe - pe, span.end + newPe - pe };
    const double k = double(newPe - ps) / double(pe - ps);
    const qint64 start = span.start < ps ? span.start : ps + std::llround(double(span.start - ps) * k);
    const qint64 end = span.end <= pe ? ps + std::llround(double(span.end - ps) * k) : newPe + (span.end - pe);
    return { start, end };
}

bool clipLongEnough(qint64 modelLength, double speed)
{
    return modelLength >= kMinDurationMs || timelineLength(modelLength, speed) >= kMinDurationMs;
}

} // namespace TimelineRules
