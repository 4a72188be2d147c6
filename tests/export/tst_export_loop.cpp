// The export loop end to end through the controller, with the GPU compositor and without it:
// a 10 s project with a cut from 3 to 5 s and the rest at speed 2, beeping system audio and a
// muted microphone. The frame source paints each second of the recording in its own grey, so
// the file shows which source moment every output frame took; the first frame of each second
// (the "flash") must meet its beep within one frame. Composition itself is the stand-in here:
// plain canvases on the real GL compositor or on a QImage.
#include "../encoders/MediaProbe.h"
#include "composition/GPUCompositorGL.h"
#include "export/ExportController.h"
#include "export/ExportFrameSource.h"
#include "export/ExportLoop.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "project/VideoClipListModel.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Source seconds 0 to 9 give 20, 42, 64 up to 218, so the 10 s recording stays within a byte.
// Neighbouring seconds lie 22 apart, wide enough that encoding noise does not hide a change from
// the threshold of 8 in flashes().
int greyOfSecond(int64_t sourceMs)
{
    return 20 + 22 * int(sourceMs / 1000);
}

// Both composition paths take their grey from greyOfSecond(), so one list of expected times serves
// the GPU and the CPU run. Output time is ignored; only the source time chosen by the export loop
// shapes the picture.
class GreySecondsSource : public ExportFrameSource
{
public:
    bool prepare(const QSize &size, int, bool useGpu, QString *error) override
    {
        // The CPU path needs no set-up, and compositor() stays null.
        if (!useGpu)
            return true;
        m_gl = std::make_unique<GPUCompositorGL>();
        // A failed GL start sets the message but still returns true. The null compositor() is then
        // the sign that no GPU is available, and composeGpu() must not be called because it uses
        // m_gl unchecked.
        if (!m_gl->initialize(size)) {
            *error = QStringLiteral("no GL");
            m_gl.reset();
        }
        return true;
    }
    GPUCompositor *compositor() override { return m_gl.get(); }
    GPUFrame *composeGpu(int64_t sourceMs, int64_t) override
    {
        const float g = greyOfSecond(sourceMs) / 255.0f;
        m_gl->beginFrame(g, g, g, 1.0f);
        return m_gl->endFrame();
    }
    bool composeCpu(QImage *canvas, int64_t sourceMs, int64_t) override
    {
        const int g = greyOfSecond(sourceMs);
        canvas->fill(QColor(g, g, g));
        return true;
    }
    void release() override { m_gl.reset(); }

private:
    std::unique_ptr<GPUCompositorGL> m_gl;
};

// Output frame times (ms) at which the picture turns to a new source second.
QList<double> flashes(const QString &path, int w, int h, int fps)
{
    const QByteArray raw = MediaProbe::run("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray",
                                                      "-"});
    QList<double> list;
    // Far from any grey value, so frame 0 counts as a change and the first second gets its flash
    // at 0 ms.
    int previous = -1000;
    const int frameBytes = w * h;
    // Gray output has one byte per pixel, so a frame is w * h bytes and w and h must match the
    // exported size. A trailing partial frame is ignored. The middle pixel stands for the whole
    // frame because the canvas is one flat colour.
    for (int k = 0; (k + 1) * frameBytes <= raw.size(); ++k) {
        const int y = uchar(raw[k * frameBytes + (h / 2) * w + w / 2]);
        if (std::abs(y - previous) > 8)
            list << k * 1000.0 / fps;
        previous = y;
    }
    return list;
}

// Start times in ms of loud stretches in 48 kHz samples. A start needs more than 7200 quiet
// samples (150 ms) before it: the zero crossings inside a beep are far shorter, while the pauses
// between beeps are longer even at speed 2, about 450 ms. The counter starts at 48000 so that a
// beep at sample 0 is found. Sample 144000 gives 144000 / 48 = 3000 ms.
QList<double> beeps(const QVector<float> &mono)
{
    QList<double> list;
    int quiet = 48000;
    for (int i = 0; i < mono.size(); ++i) {
        if (std::abs(mono[i]) > 0.3f) {
            if (quiet > 7200)
                list << i / 48.0;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return list;
}

} // namespace

class TestExportLoop : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Written once by initTestCase() and loaded by a new controller for both rows of
    // cutsSpeedsAndSync().
    QString m_project;

private slots:
    void initTestCase()
    {
        const QString assets = m_dir.filePath("project/assets/s1");
        QVERIFY(QDir().mkpath(assets));
        // The sine source has amplitude 1/8, so gain 6.4 makes beeps of about 0.8, well over the
        // 0.3 that beeps() asks for. They last the first 0.1 s of each second. eval=frame is
        // needed because the gain depends on t; by default the expression is evaluated only once.
        MediaProbe::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=1000:sample_rate=48000:duration=10", "-af",
                                   "volume='if(lt(mod(t,1),0.1),6.4,0)':eval=frame", "-ac", "2", "-c:a", "aac",
                                   assets + "/system_audio.m4a"});
        // A steady hum of about 0.25, which would stand out clearly in the pauses between beeps if
        // muting failed.
        MediaProbe::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=300:sample_rate=48000:duration=10", "-af", "volume=2", "-c:a", "aac",
                                   assets + "/microphone.m4a"});
        QVERIFY(QFile::exists(assets + "/microphone.m4a"));
        RecordMetadata metadata;
        metadata.sessionId = QStringLiteral("s1");
        metadata.projectFolder = m_dir.filePath("project");
        metadata.canvasSize = QSize(320, 180);
        metadata.duration = 10000;
        metadata.projectName = QStringLiteral("Demo");
        metadata.audioPath = QStringLiteral("system_audio.m4a");  // relative to the assets folder
        metadata.microphonePath = assets + "/microphone.m4a";
        metadata.muteMicrophone = true;
        // The clips give 3000 + 5000 / 2 = 5500 ms of output, which is 165 frames at 30 fps.
        // Source seconds 3 and 4 are in neither clip.
        metadata.videoClipListModel()->addClip(VideoClip(QStringLiteral("a"), 0, 3000, 1.0));
        metadata.videoClipListModel()->addClip(VideoClip(QStringLiteral("b"), 5000, 10000, 2.0));
        QVERIFY(metadata.save());
        m_project = metadata.projectFilePath();
    }

    void resolveOutputPath()
    {
        QTemporaryDir dir;
        QCOMPARE(ExportLoop::resolveOutputPath({}, "/a/assets", "Demo"), QStringLiteral("/a/assets/Demo.mp4"));
        QCOMPARE(ExportLoop::resolveOutputPath(dir.path(), "/x", "Demo"), dir.filePath("Demo.mp4"));
        QCOMPARE(ExportLoop::resolveOutputPath(dir.filePath("new"), "/x", "Demo"), dir.filePath("new/Demo.mp4"));
        // Creating the file is what separates this case from "new" above: a missing path without a
        // suffix is taken as a folder, an existing plain file gets .mp4 added.
        QFile(dir.filePath("plain")).open(QIODevice::WriteOnly);
        QCOMPARE(ExportLoop::resolveOutputPath(dir.filePath("plain"), "/x", "Demo"), dir.filePath("plain.mp4"));
        QCOMPARE(ExportLoop::resolveOutputPath(dir.filePath("o.mov"), "/x", "Demo"), dir.filePath("o.mov"));
    }

    void cutsSpeedsAndSync_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::newRow("GPU compositor") << true;
        QTest::newRow("CPU composition") << false;
    }
    void cutsSpeedsAndSync()
    {
        QFETCH(bool, gpu);
        ExportController controller(m_project, [gpu] {
            auto loop = std::make_unique<ExportLoop>(std::make_unique<GreySecondsSource>());
            loop->setUseGpu(gpu);
            return std::unique_ptr<ExportComposer>(std::move(loop));
        });
        QVERIFY(controller.load());
        // The spies must exist before startExport(), or an early signal would be missed.
        QSignalSpy finished(&controller, &ExportController::exportFinished);
        QSignalSpy error(&controller, &ExportController::exportError);
        // No output path is set, so the file lands in the assets folder, as checked below;
        // separate names keep the two rows from sharing a file.
        controller.setOutputFileName(gpu ? "gpu" : "cpu");
        controller.setExportParam(ExportController::FileFormat_MP4, ExportController::Original,
                                  ExportController::Fps_30, ExportController::Quality_Low);
        controller.startExport();
        // Counting both signals ends the wait on failure too, instead of running into the
        // two-minute limit.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count() + error.count(), 1, 120000);
        QVERIFY2(error.isEmpty(), qPrintable(error.value(0).value(0).toString()));
        const QString path = finished.first().first().toString();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir.filePath("project/assets/s1")).absoluteFilePath());

        const QJsonArray streams = QJsonDocument::fromJson(MediaProbe::run("ffprobe",
            {"-v", "error", "-show_entries", "stream=codec_name,width,height,r_frame_rate,duration", "-of", "json",
             path})).object().value("streams").toArray();
        QCOMPARE(streams.size(), 2);  // one video, one AAC stream
        const QJsonObject video = streams[0].toObject();
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(video.value("width").toInt(), 320);
        QCOMPARE(video.value("r_frame_rate").toString(), QStringLiteral("30/1"));
        QCOMPARE(streams[1].toObject().value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(MediaProbe::decodedVideoFrames(path), 165);  // 3 s + 5 s at speed 2
        const double audioSeconds = streams[1].toObject().value("duration").toString().toDouble();
        QVERIFY2(std::abs(audioSeconds - 5.5) <= 1.0 / 30, qPrintable(QString::number(audioSeconds)));

        // Picture: the cut is skipped, the fast part shows every other source second per second.
        const QList<double> seen = flashes(path, 320, 180, 30);
        // Source second 5 follows the cut at 3000 ms; from there a source second lasts 500 ms, or
        // 15 frames, so second 6 starts at frame 105, 3500 ms, and second 9 at 5000 ms.
        const QList<double> picture = {0, 1000, 2000, 3000, 3500, 4000, 4500, 5000};
        QCOMPARE(seen.size(), picture.size());
        for (int i = 0; i < picture.size(); ++i)
            QVERIFY2(std::abs(seen[i] - picture[i]) < 1, qPrintable(QString::number(seen[i])));
        // Sound: each beep meets its flash within one frame, and the muted hum is absent.
        const QVector<float> mono = MediaProbe::decodeAudioMono(path);
        const QList<double> heard = beeps(mono);
        // Equal counts guard the indexing below and also catch a beep left over from the cut.
        QCOMPARE(heard.size(), seen.size());
        for (int i = 0; i < seen.size(); ++i)
            QVERIFY2(std::abs(heard[i] - seen[i]) <= 1000.0 / 30,
                     qPrintable(QStringLiteral("beep %1 at %2 ms, flash at %3 ms").arg(i).arg(heard[i]).arg(seen[i])));
        double quiet = 0;
        // 1.3 to 1.9 s lies between the beep at 1 s and the one at 2 s, so only the hum could be
        // loud here. The limit of 0.02 leaves room for AAC coding noise.
        for (int i = 48000 * 13 / 10; i < 48000 * 19 / 10; ++i)
            quiet = std::max(quiet, double(std::abs(mono[i])));
        QVERIFY2(quiet < 0.02, qPrintable(QString::number(quiet)));
    }
};

int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestExportLoop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_export_loop.moc"
