#pragma once

#include <QtGlobal>

// The arithmetic of the timeline's edits, free of models: how long an element lasts on the
// timeline, what a removed range leaves of an element, how an element over a re-timed range is
// scaled.
namespace TimelineRules {

// The shortest element a gesture may leave on the timeline; a cut keeps this much model time
// on either side.
constexpr qint64 kMinDurationMs = 200;

struct Span
{
    qint64 start = 0;
    qint64 end = 0;
    qint64 length() const { return end - start; }
    bool operator==(const Span &o) const { return start == o.start && end == o.end; }
};

// A source length played at a speed, in whole timeline milliseconds (a fraction dropped).
qint64 timelineLength(qint64 modelLength, double speed);

// What is left of `span` when the timeline range [rangeStart, rangeEnd] is taken out and the
// time after it closes up; an empty span when the range covers it.
Span removeRange(Span span, qint64 rangeStart, qint64 rangeEnd);

// `span` after the timeline range [ps, pe] has become [ps, newPe]: the part inside is scaled,
// the part after moves with the new end.
Span scaleOver(Span span, qint64 ps, qint64 pe, qint64 newPe);

// A video clip is long enough when either its timeline or its source length reaches the
// minimum: trims measure the first, cuts the second.
bool clipLongEnough(qint64 modelLength, double speed);

} // namespace TimelineRules
