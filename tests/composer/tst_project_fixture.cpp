// The generated project folder: what the project file says, what the media hold, and the
// flash-and-beep pattern that later sync checks rely on.
#include "FfmpegTool.h"
#include "ProjectFixture.h"

#include "mousetrack/TrackFile.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace VelRecTest;

namespace {

// Mean absolute sample value of a mono s16 window of the file, decoded by the FFmpeg tool.
double loudness(const QString &path, qint64 fromMs, qint64 lengthMs, const QString &rawPath)
{
    QString error;
    // The start and length stand before -i, so they limit what is read from the input. The window
    // is then mixed to mono and written as raw samples without a header; 1300 ms becomes "1.300".
    if (!runFfmpeg({ QStringLiteral("-ss"), QString::number(fromMs / 1000.0, 'f', 3), QStringLiteral("-t"),
                     QString::number(lengthMs / 1000.0, 'f', 3), QStringLiteral("-i"), path, QStringLiteral("-ac"),
                     QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("s16le"), rawPath },
                   &error)) {
        qWarning() << error;
        return -1.0;
    }
    QFile f(rawPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray data = f.readAll();
    const auto *s = reinterpret_cast<const int16_t *>(data.constData());
    // Two bytes per sample; an odd last byte would be ignored.
    const int n = int(data.size() / 2);
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::abs(int(s[i]));
    // An empty window would divide by zero, so it yields the same -1 as a failed run.
    return n > 0 ? sum / n : -1.0;
}

} // namespace

// Generates one project with sound, camera and mouse track, then reads it back through independent
// routes: the project model, ffprobe, decoded audio and the track reader. The tests only read that
// project, so their order does not matter. The expected numbers follow from the two options set in
// initTestCase.
class TestProjectFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ProjectFixtureOptions o;
        // The screen starts 200 ms into a 2500 ms project, so its video holds 2300 ms and begins
        // at 0.2 s.
        o.screenStartOffsetMs = 200;
        o.durationMs = 2500;
        m_project = generateProject(m_dir.filePath(QStringLiteral("p")), o);
        QVERIFY2(m_project.ok, qPrintable(m_project.error));
    }

    void projectFileDescribesTheMedia()
    {
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        QCOMPARE(meta.assetPath(), m_project.assetFolder);
        // The duration covers the whole project; the late start of the screen does not shorten it.
        QCOMPARE(meta.duration, 2500);
        QCOMPARE(meta.canvasPadding, 10);
        QCOMPARE(meta.initialLayers.size(), 2);
        QCOMPARE(meta.initialLayers.at(0).layerType, 0);
        QCOMPARE(meta.initialLayers.at(1).layerType, 1);
        // Stored relative to the asset folder, as a recording stores them.
        const QString screen = meta.layerVideoPaths.value(m_project.screenLayerId);
        QCOMPARE(screen, QStringLiteral("screen_0.mp4"));
        // The stored name is relative, so it has to be joined with the asset folder before it can
        // be found on disk.
        QVERIFY(QFile::exists(QDir(meta.assetPath()).filePath(screen)));
        QVERIFY(QFile::exists(QDir(meta.assetPath()).filePath(meta.audioPath)));
        QVERIFY(QFile::exists(QDir(meta.assetPath()).filePath(meta.microphonePath)));
        QCOMPARE(meta.mouseTrackPaths.value(0), QStringLiteral("mouse_screen0.mtrack"));
        QCOMPARE(meta.videoClipListModel()->rowCount(), 1);
        QCOMPARE(meta.zoomEventListModel()->rowCount(), 1);
        QCOMPARE(meta.cameraClipListModel()->rowCount(), 1);
    }

    void screenVideoHasOffsetGopAndColourTags()
    {
        const QString out = runFfprobe({ QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                         QStringLiteral("v"), QStringLiteral("-show_entries"),
                                         QStringLiteral("frame=pts_time,key_frame,color_space,color_range"),
                                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), m_project.screenVideo });
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 69); // (2500 - 200) ms at 30 fps
        QList<double> keyTimes;
        for (const QString &line : lines) {
            // ffprobe prints the fields in its own order, not in the order requested: key_frame,
            // pts_time, color_range, color_space. The indexes below follow the printed order.
            const QStringList f = line.split(QLatin1Char(','));
            // A line may carry extra fields at its end, so only a minimum is required.
            QVERIFY2(f.size() >= 4, qPrintable(line));
            if (f.at(0) == QLatin1String("1"))
                keyTimes.append(f.at(1).toDouble());
            QCOMPARE(f.at(2), QStringLiteral("tv"));
            QCOMPARE(f.at(3), QStringLiteral("bt709"));
        }
        QCOMPARE(lines.first().split(QLatin1Char(',')).at(1).toDouble(), 0.2);
        // Of frames 0 to 68, numbers 0, 30 and 60 are key frames.
        QCOMPARE(keyTimes.size(), 3); // every 30 frames
        // 30 frames at 30 fps last one second; the tolerance absorbs the rounding of the printed
        // times.
        QVERIFY(qAbs(keyTimes.at(1) - keyTimes.at(0) - 1.0) < 0.001);
    }

    void beepsLineUpWithFlashTimes()
    {
        // Flashes fall on whole seconds, and 1000 and 2000 are the ones inside 2500 ms.
        QCOMPARE(m_project.flashTimesMs, (QList<qint64> { 1000, 2000 }));
        const QString raw = m_dir.filePath(QStringLiteral("w.raw"));
        for (const QString &file : { m_project.systemAudio, m_project.microphone }) {
            // The loud window starts on the flash at 1000 ms, the other 300 ms later, between two
            // beeps. Only their ratio is tested, so the absolute level of either track is free.
            const double beep = loudness(file, 1000, 40, raw);
            const double quiet = loudness(file, 1300, 40, raw);
            QVERIFY2(beep > 2.5 * quiet, qPrintable(QStringLiteral("%1 vs %2").arg(beep).arg(quiet)));
        }
    }

    // Walks the track once and checks the press itself and the points within the second after it.
    // Positions before 750 ms and from 1750 ms on are left open.
    void mouseTrackRestsAtTheClickDuringTheZoom()
    {
        QString error;
        auto track = MouseTrack::readBinaryTrack(&error, m_project.mouseTrack);
        QVERIFY2(track, qPrintable(error));
        QCOMPARE(int(track->header.width), 640);
        int downs = 0;
        for (const auto &p : track->points) {
            if (p.event == MouseTrack::Down) {
                ++downs;
                QCOMPARE(p.t, qint64(750));
                QCOMPARE(QPoint(p.x, p.y), m_project.clickPoint);
            }
            if (p.t > 750 && p.t < 1750)
                QCOMPARE(QPoint(p.x, p.y), m_project.clickPoint);
        }
        // Needed because the checks in the loop would pass unnoticed on a track without any press.
        QCOMPARE(downs, 1);
        // The last point must lie within 4 ms of the 2500 ms end, so the track covers the whole
        // recording.
        QVERIFY(track->points.last().t >= 2496);
    }

private:
    QTemporaryDir m_dir;
    GeneratedProject m_project;
};

QTEST_GUILESS_MAIN(TestProjectFixture)
#include "tst_project_fixture.moc"
