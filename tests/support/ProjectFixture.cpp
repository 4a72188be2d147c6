/*
 * Turns a set of options into a playable project on disk. FFmpeg renders the layer videos and
 * audio first, then the mouse track is saved, and last the metadata that refers to them is filled
 * in and written. The default zooms and clips are worked out once at the start and shared by the
 * track and the metadata, so pointer clicks and zoom events agree. Flashes and beeps are computed
 * from the same period, in frames for the picture and in seconds for the sound. The first step
 * that fails ends the run, with its reason in the result's error.
 */
#include "ProjectFixture.h"

#include "FfmpegTool.h"

#include <QImage>

#include "mousetrack/MouseTrackTypes.h"
#include "mousetrack/TrackFile.h"
#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"

#include <QDateTime>
#include <QDir>
#include <QVariantMap>

#include <cmath>

namespace VelRecTest {

namespace {

// Fixed notation with three decimals, so FFmpeg gets 1500 as "1.500" and never an exponent or a
// locale's decimal comma.
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// Rounds the requested offset to whole frames: 50 ms at 30 fps is 1.5 frames and becomes 2. Both
// the flash numbering and the timestamp shift use this value, so they stay in step.
int offsetFrames(const ProjectFixtureOptions &o)
{
    return int(std::lround(double(o.screenStartOffsetMs) * o.fps / 1000.0));
}

// Equal -g and -keyint_min with scene-cut detection off put key frames at exact multiples of gop,
// whatever the picture shows; a white flash would otherwise be able to trigger one of its own.
QStringList h264Args(const ProjectFixtureOptions &o)
{
    return { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-bf"), QString::number(o.bFrames), QStringLiteral("-g"), QString::number(o.gop),
             QStringLiteral("-keyint_min"), QString::number(o.gop), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-colorspace"), QStringLiteral("bt709"),
             QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
             QStringLiteral("bt709"), QStringLiteral("-color_range"), QStringLiteral("tv"), QStringLiteral("-threads"),
             QStringLiteral("2") };
}

// A steady tone with the 1 kHz beep at every flash time.
QString toneExpression(const ProjectFixtureOptions &o, int toneHz)
{
    // The amplitudes add up to 0.8 at most, so tone and beep together do not clip. With the
    // default options the beep term is on while mod(t,1.000) is below 0.050, for example from
    // 1.000 to 1.050 s.
    return QStringLiteral("0.2*sin(2*PI*%1*t)+0.6*gt(t,0.001)*lt(mod(t,%2),%3)*sin(2*PI*1000*t)")
        .arg(toneHz)
        .arg(seconds(o.flashPeriodMs), seconds(o.beepMs));
}

bool generateAudio(const QString &path, const ProjectFixtureOptions &o, int toneHz, int channels, QString *error)
{
    // Any count other than 1 gives stereo. The one expression then feeds both channels, as
    // aevalsrc repeats its last expression for channels that have none.
    const QString layout = channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
    // The single quotes keep the commas inside the expression from being read as filter
    // separators.
    const QString src = QStringLiteral("aevalsrc=exprs='%1':channel_layout=%2:sample_rate=%3:duration=%4")
                            .arg(toneExpression(o, toneHz), layout)
                            .arg(o.audioSampleRate)
                            .arg(seconds(o.durationMs));
    return runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), src, QStringLiteral("-c:a"),
                       QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"), path },
                     error, o.ffmpegTimeoutMs);
}

// Starts at 0 and runs for the full duration: the screen's start offset does not apply here, and
// the picture carries no flash or frame code.
bool generateCameraVideo(const QString &path, const ProjectFixtureOptions &o, QString *error)
{
    const QString src = QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                            .arg(o.cameraSize.width())
                            .arg(o.cameraSize.height())
                            .arg(o.fps)
                            .arg(seconds(o.durationMs));
    QStringList args { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), src };
    args += h264Args(o);
    args << path;
    return runFfmpeg(args, error, o.ffmpegTimeoutMs);
}

// Samples the pointer every 8 ms, then inserts a press and a release for each zoom. Takes the
// zooms already filled in with defaults, not those of the options. Coordinates are stored as
// int16_t, so the screen size must stay within that range.
MouseTrack::Track makeTrack(const ProjectFixtureOptions &o, const QList<FixtureZoom> &zooms, const QPoint &click)
{
    MouseTrack::Track track;
    track.header.screenIndex = 0;
    track.header.width = uint32_t(o.screenSize.width());
    track.header.height = uint32_t(o.screenSize.height());
    // The same instant as meta.startTime in generateProject; change both together. Being fixed, it
    // keeps repeated runs alike.
    track.header.startTime = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const int w = o.screenSize.width();
    const int h = o.screenSize.height();
    auto inZoom = [&](qint64 t) {
        for (const FixtureZoom &z : zooms) {
            // Both ends count as inside, so a sample exactly at the zoom's start already rests on
            // the click point.
            if (t >= z.startMs && t <= z.endMs)
                return true;
        }
        return false;
    };
    for (qint64 t = 0; t <= o.durationMs; t += 8) {
        MouseTrack::TrackPoint p;
        p.t = t;
        if (inZoom(t)) {
            // Rests at the click point while zoomed, so the zoom centre has a known target.
            p.x = int16_t(click.x());
            p.y = int16_t(click.y());
        } else {
            // A slow sweep across the screen.
            const double phase = double(t) / std::max(1, o.durationMs);
            p.x = int16_t(std::lround(w * (0.1 + 0.8 * phase)));
            p.y = int16_t(std::lround(h * (0.5 + 0.3 * std::sin(phase * 6.283))));
        }
        track.points.append(p);
    }
    for (const FixtureZoom &z : zooms) {
        // The release follows 80 ms after the press, so a zoom from 900 ms gives events at 900 and
        // 980.
        for (const auto &[t, ev] : { std::pair<qint64, uint8_t>(z.startMs, MouseTrack::Down),
                                     std::pair<qint64, uint8_t>(z.startMs + 80, MouseTrack::Up) }) {
            MouseTrack::TrackPoint p;
            p.t = t;
            p.x = int16_t(click.x());
            p.y = int16_t(click.y());
            p.event = ev;
            p.button = MouseTrack::Left;
            p.flags = ev == MouseTrack::Down ? 3 : 1;
            // Events go after the move sampled at the same time.
            int at = 0;
            // Finds the first later point, which keeps the list ordered by time. An event at 900
            // lands between the samples at 896 and 904; one past the last sample goes to the end.
            while (at < track.points.size() && track.points.at(at).t <= t)
                ++at;
            track.points.insert(at, p);
        }
    }
    // Comes after all insertions, so that it sees the complete list.
    track.finalize();
    return track;
}

} // namespace

bool generateScreenVideo(const QString &path, const ProjectFixtureOptions &o, QString *error)
{
    const int offset = offsetFrames(o);
    // At least one frame, since the period is the divisor of mod() in the flash expression.
    const int periodFrames = std::max(1, int(std::lround(double(o.flashPeriodMs) * o.fps / 1000.0)));
    // The clip is shortened by the start offset, so it still ends at about durationMs once its
    // timestamps are shifted.
    const QString src = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                            .arg(o.screenSize.width())
                            .arg(o.screenSize.height())
                            .arg(o.fps)
                            .arg(seconds(o.durationMs - o.screenStartOffsetMs));
    // Frame numbers on the decode time axis, so the flashes line up with the beeps whatever
    // the start offset.
    const QString flash = QStringLiteral("drawbox=color=white:t=fill:enable='gt(n+%1,0)*lt(mod(n+%1,%2),%3)'")
                              .arg(offset)
                              .arg(periodFrames)
                              .arg(std::max(1, o.flashFrames));
    QString filters = flash;
    if (o.frameCode) {
        // Drawn after the flash, so the code stays readable on white frames too. The black strip
        // comes first and the white blocks of the set bits go over it: frame 5 lights blocks 0 and
        // 2. After 65536 frames the code starts again at 0.
        filters += QStringLiteral(",drawbox=x=0:y=0:w=iw:h=ih/8:color=black:t=fill");
        for (int bit = 0; bit < 16; ++bit)
            filters += QStringLiteral(",drawbox=x=%1*iw/16:y=0:w=iw/16:h=ih/8:color=white:t=fill:"
                                      "enable='mod(floor((n+%2)/%3),2)'")
                           .arg(bit)
                           .arg(offset)
                           .arg(1 << bit);
    }
    QStringList args { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), src,
                       QStringLiteral("-vf"), filters };
    args += h264Args(o);
    // Writes the offset rounded to a frame, not the requested one, cut to whole milliseconds: 2
    // frames at 30 fps give "0.066".
    if (offset > 0)
        args << QStringLiteral("-output_ts_offset") << seconds(qint64(offset) * 1000 / o.fps);
    args << path;
    return runFfmpeg(args, error, o.ffmpegTimeoutMs);
}

// Samples one pixel at the centre of each block, away from edges that compression blurs. On a 640
// pixel wide image these are x = 20, 60 and so on up to 620. Images under 16 pixels either way
// have no room for the blocks and give -1.
int frameCodeAt(const QImage &image)
{
    if (image.width() < 16 || image.height() < 16)
        return -1;
    int code = 0;
    const int y = image.height() / 16;
    for (int bit = 0; bit < 16; ++bit) {
        const int gray = qGray(image.pixel((2 * bit + 1) * image.width() / 32, y));
        // Above 160 is a set bit, up to 96 a clear one; the band between rejects the whole image
        // rather than guess.
        if (gray > 160)
            code |= 1 << bit;
        else if (gray > 96)
            return -1;
    }
    return code;
}

GeneratedProject generateProject(const QString &folder, const ProjectFixtureOptions &o)
{
    GeneratedProject r;
    r.folder = QDir(folder).absolutePath();
    r.assetFolder = r.folder + QStringLiteral("/assets/") + o.sessionId;
    // mkpath makes the missing parents as well, so this also creates the project folder.
    if (!QDir().mkpath(r.assetFolder)) {
        r.error = QStringLiteral("cannot create ") + r.assetFolder;
        return r;
    }
    const QDir assets(r.assetFolder);

    QList<FixtureZoom> zooms = o.zooms;
    // For 3000 ms the default zoom covers 900 to 2100. An empty list alone means "use the
    // default", so noZooms is the way to get none.
    if (zooms.isEmpty() && !o.noZooms)
        zooms.append({ o.durationMs * 3 / 10, o.durationMs * 7 / 10, 2.0 });
    QList<FixtureClip> clips = o.clips;
    if (clips.isEmpty())
        clips.append({ 0, o.durationMs, 1.0 });
    r.clickPoint = QPoint(o.screenSize.width() * 3 / 4, o.screenSize.height() / 4);
    // Starts one period in and stops before the end: 1000 and 2000 for a 3000 ms recording.
    // flashPeriodMs must be positive, as the loop advances by it.
    for (qint64 t = o.flashPeriodMs; t < o.durationMs; t += o.flashPeriodMs)
        r.flashTimesMs.append(t);

    r.screenLayerId = QStringLiteral("screen_0");
    r.screenVideo = assets.filePath(r.screenLayerId + QStringLiteral(".mp4"));
    if (!generateScreenVideo(r.screenVideo, o, &r.error))
        return r;
    if (o.camera) {
        r.cameraLayerId = QStringLiteral("camera_0");
        r.cameraVideo = assets.filePath(r.cameraLayerId + QStringLiteral(".mp4"));
        if (!generateCameraVideo(r.cameraVideo, o, &r.error))
            return r;
    }
    if (o.systemAudio) {
        r.systemAudio = assets.filePath(QStringLiteral("system_audio.m4a"));
        // The microphone uses 660 Hz instead of 440, so the two sources can be told apart in a
        // mix.
        if (!generateAudio(r.systemAudio, o, 440, 2, &r.error))
            return r;
    }
    if (o.microphone) {
        r.microphone = assets.filePath(QStringLiteral("microphone.m4a"));
        if (!generateAudio(r.microphone, o, 660, o.microphoneChannels, &r.error))
            return r;
    }
    if (o.mouseTrack) {
        const QString base = assets.filePath(QStringLiteral("mouse_screen0"));
        QString err;
        if (!MouseTrack::saveTrack(makeTrack(o, zooms, r.clickPoint), base, MouseTrack::TrackFormat::Binary, &err,
                                   &r.mouseTrack)) {
            r.error = QStringLiteral("mouse track: ") + err;
            return r;
        }
    }

    RecordMetadata meta;
    meta.sessionId = o.sessionId;
    meta.projectFolder = r.folder;
    meta.projectName = QStringLiteral("Fixture");
    meta.canvasSize = o.screenSize;
    meta.canvasPadding = o.canvasPadding;
    meta.frameRate = o.fps;
    meta.duration = o.durationMs;
    meta.startTime = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    meta.endTime = meta.startTime.addMSecs(o.durationMs);

    LayerProperties screen;
    screen.layerId = r.screenLayerId;
    screen.layerName = QStringLiteral("Screen");
    screen.layerType = 0;
    screen.geometry = QRectF(0, 0, 1, 1);
    screen.zIndex = 0;
    screen.screenIndex = 0;
    screen.videoSize = o.screenSize;
    meta.initialLayers.append(screen);
    // Only the file name is stored, which keeps the project folder movable.
    meta.layerVideoPaths.insert(r.screenLayerId, QFileInfo(r.screenVideo).fileName());
    if (o.camera) {
        LayerProperties camera;
        camera.layerId = r.cameraLayerId;
        camera.layerName = QStringLiteral("Camera");
        camera.layerType = 1;
        // Scaling the height by the screen's aspect ratio makes the box square in pixels: on
        // 640x360 it is 0.2 x 0.356 of the canvas, or 128 x 128.
        camera.geometry = QRectF(0.75, 0.65, 0.2, 0.2 * o.screenSize.width() / o.screenSize.height());
        camera.zIndex = 1;
        camera.cameraIndex = 0;
        camera.videoSize = o.cameraSize;
        camera.cameraPosType = CameraClip::BottomRight;
        meta.initialLayers.append(camera);
        meta.layerVideoPaths.insert(r.cameraLayerId, QFileInfo(r.cameraVideo).fileName());
    }
    // Empty paths mark what was not asked for, and the matching metadata fields keep their
    // defaults.
    if (!r.mouseTrack.isEmpty())
        meta.mouseTrackPaths.insert(0, QFileInfo(r.mouseTrack).fileName());
    if (!r.systemAudio.isEmpty())
        meta.audioPath = QFileInfo(r.systemAudio).fileName();
    if (!r.microphone.isEmpty())
        meta.microphonePath = QFileInfo(r.microphone).fileName();

    for (int i = 0; i < clips.size(); ++i)
        meta.videoClipListModel()->addClip(
            VideoClip(QStringLiteral("clip_%1").arg(i), clips[i].startMs, clips[i].endMs, clips[i].speed));
    for (int i = 0; i < zooms.size(); ++i) {
        ZoomEvent z;
        z.setId(QStringLiteral("zoom_%1").arg(i));
        z.setStartMs(zooms[i].startMs);
        z.setEndMs(zooms[i].endMs);
        z.setZooms(zooms[i].zooms);
        meta.zoomEventListModel()->addZoomEvent(z);
    }
    if (o.camera) {
        const QVariantMap map { { QStringLiteral("elementId"), QStringLiteral("camclip_0") },
                                { QStringLiteral("startTime"), 0 },
                                { QStringLiteral("endTime"), o.durationMs },
                                { QStringLiteral("isActive"), true } };
        // The camera layer was appended to the metadata above, before cameraLayer() is asked for
        // it. The clip spans the whole recording, whatever o.clips says.
        meta.cameraClipListModel()->addClip(CameraClip::fromMap(map, meta.cameraLayer(), o.screenSize));
    }
    if (!meta.save()) {
        r.error = QStringLiteral("cannot write the project file");
        return r;
    }
    r.projectFile = meta.projectFilePath();
    // Set only here, so every early return leaves ok false.
    r.ok = true;
    return r;
}

} // namespace VelRecTest
