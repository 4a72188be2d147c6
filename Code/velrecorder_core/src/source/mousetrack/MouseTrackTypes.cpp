/*
 * Fills in a track's header totals and translates cursor, event and button codes to and from their
 * text names. Both directions scan the same tables from the top and the first match wins: value 12
 * is written as "progress", while "progress" and "app_starting" both read back as 12.
 */
#include "mousetrack/MouseTrackTypes.h"

#include <limits>

namespace MouseTrack {

namespace {

struct Named
{
    uint8_t value;
    const char *name;
};

// "app_starting" is an alternative spelling of "progress" that older files carry.
constexpr Named kCursorNames[] = {
    {Arrow, "arrow"},       {Hand, "hand"},          {IBeam, "ibeam"},         {Wait, "wait"},
    {Cross, "cross"},       {SizeNS, "size_ns"},     {SizeWE, "size_we"},      {SizeNWSE, "size_nwse"},
    {SizeNESW, "size_nesw"}, {SizeAll, "size_all"},  {No, "no"},               {Help, "help"},
    {Progress, "progress"}, {Progress, "app_starting"}, {UpArrow, "up_arrow"}, {OpenHand, "open_hand"},
    {ClosedHand, "closed_hand"}, {Custom, "custom"},
};
constexpr Named kEventNames[] = {
    {Move, "move"}, {Down, "down"}, {Up, "up"}, {Wheel, "wheel"}, {Enter, "enter"}, {Leave, "leave"}, {DblClick, "dblclick"},
};
constexpr Named kButtonNames[] = {
    {Left, "left"}, {Right, "right"}, {Middle, "middle"}, {X1, "x1"}, {X2, "x2"},
};

// The fallback covers values outside the table: button value 3, Left and Right together, gives
// "none".
template <size_t N>
QString nameOf(const Named (&table)[N], uint8_t value, const char *fallback)
{
    for (const Named &entry : table)
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    return QString::fromLatin1(fallback);
}

// Matches case-sensitively. An unknown name gives 0, which is Arrow, Move or NoButton depending on
// the table.
template <size_t N>
uint8_t valueOf(const Named (&table)[N], const QString &name)
{
    for (const Named &entry : table)
        if (name == QLatin1String(entry.name))
            return entry.value;
    return 0;
}

} // namespace

// Call it after the last point is added. Points at 40 and 1240 ms give a duration of 1200; one
// point or none gives 0.
void Track::finalize()
{
    header.pointCount = uint32_t(points.size());
    int64_t duration = 0;
    // Times read from a file may lie far apart; such a span saturates.
    if (!points.isEmpty() && __builtin_sub_overflow(points.last().t, points.first().t, &duration))
        duration = points.last().t > points.first().t ? std::numeric_limits<int64_t>::max()
                                                      : std::numeric_limits<int64_t>::min();
    header.duration = duration;
}

QString cursorTypeName(uint8_t type) { return nameOf(kCursorNames, type, "arrow"); }
uint8_t cursorTypeFromName(const QString &name) { return valueOf(kCursorNames, name); }
QString eventTypeName(uint8_t event) { return nameOf(kEventNames, event, "move"); }
uint8_t eventTypeFromName(const QString &name) { return valueOf(kEventNames, name); }
QString buttonName(uint8_t button) { return nameOf(kButtonNames, button, "none"); }
uint8_t buttonFromName(const QString &name) { return valueOf(kButtonNames, name); }

} // namespace MouseTrack
