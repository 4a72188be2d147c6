#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <cstdint>

// The records of a mouse track: one per screen of a recording, written by the mouse tracker and
// read by the editor's cursor overlay.
namespace MouseTrack {

constexpr uint32_t kTrackMagic = 0x4D545243;
constexpr int kHeaderBytes = 60;
constexpr int kPointBytes = 18;

enum CursorType : uint8_t {
    Arrow = 0, Hand = 1, IBeam = 2, Wait = 3, Cross = 4, SizeNS = 5, SizeWE = 6, SizeNWSE = 7,
    SizeNESW = 8, SizeAll = 9, No = 10, Help = 11, Progress = 12, UpArrow = 13, OpenHand = 14,
    ClosedHand = 15, Custom = 255,
};

enum EventType : uint8_t { Move = 0, Down = 1, Up = 2, Wheel = 3, Enter = 4, Leave = 5, DblClick = 6 };

enum MouseButton : uint8_t { NoButton = 0, Left = 1, Right = 2, Middle = 4, X1 = 8, X2 = 16 };

enum class TrackFormat { Binary = 0, Json = 1 };

struct TrackHeader
{
    uint32_t magic = kTrackMagic;
    uint16_t version = 1;
    uint16_t screenIndex = 0;
    int32_t offsetX = 0;   // logical for tracks opened at recording start, physical for later ones
    int32_t offsetY = 0;
    uint32_t width = 0;    // physical pixels
    uint32_t height = 0;
    int64_t startTime = 0; // ms since the epoch
    int64_t duration = 0;  // last t minus first t
    uint32_t pointCount = 0;
    uint32_t reserved[4] = {0, 0, 0, 0};
};

#pragma pack(push, 1)
struct TrackPoint
{
    int64_t t = 0;         // ms since the recording started, pauses excluded
    int16_t x = 0;         // physical pixels from the screen's top-left
    int16_t y = 0;
    uint8_t cursor = Arrow;
    uint8_t event = Move;
    uint8_t button = NoButton;
    int16_t wheel = 0;
    uint8_t flags = 1;     // bit 0 visible, bit 1 a button held
};
#pragma pack(pop)
static_assert(sizeof(TrackPoint) == kPointBytes, "TrackPoint is stored as it lies in memory");

class VELRECORDER_CORE_EXPORT Track
{
public:
    TrackHeader header;
    QList<TrackPoint> points;

    // pointCount and duration from the points.
    void finalize();
};

VELRECORDER_CORE_EXPORT QString cursorTypeName(uint8_t type);
VELRECORDER_CORE_EXPORT uint8_t cursorTypeFromName(const QString &name);
VELRECORDER_CORE_EXPORT QString eventTypeName(uint8_t event);
VELRECORDER_CORE_EXPORT uint8_t eventTypeFromName(const QString &name);
VELRECORDER_CORE_EXPORT QString buttonName(uint8_t button);
VELRECORDER_CORE_EXPORT uint8_t buttonFromName(const QString &name);

} // namespace MouseTrack
