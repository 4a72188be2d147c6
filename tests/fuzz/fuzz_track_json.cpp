// A mouse track in the JSON form, from elsewhere, read and sampled as the cursor overlay does.
#include "TrackChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path = FuzzSupport::writeInput(QStringLiteral("track.json"), data, size);
    FUZZ_CHECK(MouseTrack::detectTrackFormat(path) == MouseTrack::TrackFormat::Json);
    QString error;
    samplePointer(MouseTrack::readJsonTrack(&error, path));
    return 0;
}
