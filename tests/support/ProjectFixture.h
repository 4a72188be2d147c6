#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QImage;

// Generates a complete project folder for tests and benchmarks: recorded-looking layer videos,
// audio files, a mouse track and the project file, all from FFmpeg's synthetic sources.
//
// Sync pattern: on the decode time axis every `flashPeriodMs` (not at 0) the screen video shows
// one all-white frame and both audio files carry a 1 kHz beep of `beepMs`, so a test can check
// that picture and sound line up.
namespace VelRecTest {

struct FixtureZoom
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    double zooms = 2.0;
};

struct FixtureClip
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    double speed = 1.0;
};

struct ProjectFixtureOptions
{
    QString sessionId = QStringLiteral("fixture_session");
    int durationMs = 3000;
    QSize screenSize { 640, 360 };
    int fps = 30;
    int gop = 30;               // key frame every `gop` frames
    int bFrames = 2;            // reordered frames, so decoders must drain to see the last ones
    int screenStartOffsetMs = 0; // first frame's time in the screen video (rounded to a frame)
    bool camera = true;
    QSize cameraSize { 320, 240 };
    bool systemAudio = true;
    bool microphone = true;
    int audioSampleRate = 48000;
    int microphoneChannels = 1;
    int flashPeriodMs = 1000;
    int flashFrames = 1;         // white frames per flash, from the flash time on
    // The frame's number on the decode time axis as 16 blocks along the top eighth of the
    // picture, bit 0 on the left: white is 1 (see frameCodeAt).
    bool frameCode = false;
    int beepMs = 50;
    bool mouseTrack = true;
    int canvasPadding = 10;
    // Defaults when empty: one clip over the whole recording, one zoom over 30%..70% of it.
    QList<FixtureClip> clips;
    QList<FixtureZoom> zooms;
    bool noZooms = false;
    int ffmpegTimeoutMs = 120000; // per FFmpeg run; long recordings need more
};

struct GeneratedProject
{
    bool ok = false;
    QString error;
    QString folder;        // the project folder
    QString projectFile;   // "<folder>/<sessionId>.kwtp"
    QString assetFolder;   // "<folder>/assets/<sessionId>"
    QString screenLayerId;
    QString cameraLayerId;
    QString screenVideo;   // absolute paths of what was written (empty when not asked for)
    QString cameraVideo;
    QString systemAudio;
    QString microphone;
    QString mouseTrack;
    QPoint clickPoint;     // where the pointer clicks at each zoom start, in screen pixels
    QList<qint64> flashTimesMs; // decode times of the white frames and the beeps
};

// The frame number the code of `frameCode` shows in `image`, whose top eighth is the picture's;
// -1 when a block is neither clearly black nor clearly white.
int frameCodeAt(const QImage &image);

// Writes everything into `folder` (created when missing). Layer files are stored relative to
// the asset folder in the project file, as a recording stores them.
GeneratedProject generateProject(const QString &folder, const ProjectFixtureOptions &options = {});

// Only the screen-style video: testsrc2 with the flash pattern, H.264 in MP4, BT.709 limited.
bool generateScreenVideo(const QString &path, const ProjectFixtureOptions &options, QString *error = nullptr);

} // namespace VelRecTest
