// A mouse track in the binary form, from elsewhere: read, written back and read the same, and
// sampled as the cursor overlay does.
#include "TrackChecks.h"

#include <QDir>

// Whatever the reader accepts, the writer must be able to store without loss: the track is written
// to a second file, read again and compared point by point.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path = FuzzSupport::writeInput(QStringLiteral("track.mtrack"), data, size);
    QString error;
    std::unique_ptr<MouseTrack::Track> track = MouseTrack::readBinaryTrack(&error, path);
    // Input the reader rejects ends the run normally; only an accepted track has to survive the
    // round trip.
    if (!track)
        return 0;
    const QString copy = QDir(FuzzSupport::folder()).filePath(QStringLiteral("copy.mtrack"));
    FUZZ_CHECK(MouseTrack::writeBinaryTrack(&error, *track, copy));
    std::unique_ptr<MouseTrack::Track> reread = MouseTrack::readBinaryTrack(&error, copy);
    // This must come before the loop, which indexes both point lists by the first one's count.
    FUZZ_CHECK(reread && reread->points.size() == track->points.size());
    for (qsizetype i = 0; i < track->points.size(); ++i) {
        const MouseTrack::TrackPoint &a = track->points.at(i);
        const MouseTrack::TrackPoint &b = reread->points.at(i);
        FUZZ_CHECK(a.t == b.t && a.x == b.x && a.y == b.y && a.cursor == b.cursor && a.event == b.event
                   && a.button == b.button && a.wheel == b.wheel && a.flags == b.flags);
    }
    FUZZ_CHECK(reread->header.startTime == track->header.startTime
               && reread->header.duration == track->header.duration);
    // Moves the track away, so it has to stay after the last comparison.
    samplePointer(std::move(track));
    return 0;
}
