// Whole exports of a generated project through the export controller and the project's own
// composer: the file's streams and length, pixels of background, subtitle box and zoom, and
// picture and sound of the flash-and-beep pattern in step across a cut and a speed change.
#include "FfmpegTool.h"
#include "ProjectFixture.h"
#include "composition/DecoderManager.h"
#include "export/ComposerExportFrameSource.h"
#include "export/ExportController.h"
#include "export/ExportLoop.h"
#include "project/RecordMetadata.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The project: 10 s, kept 0..3 s at 1x, cut 3..5 s, 5..8 s at 2x, 8..10 s at 1x.
constexpr int kFps = 30;
constexpr qint64 kOutputMs = 3000 + 1500 + 2000;
const QSize kScreen(640, 360);
const QColor kBackground(0x20, 0x50, 0xA0);
const QColor kSubtitleBox(0x70, 0x30, 0x10);
constexpr double kFrameMs = 1000.0 / kFps;

// Output time (ms) of a source time, or -1 inside the cut.
double outputTimeOf(double sourceMs)
{
    if (sourceMs < 3000)
        return sourceMs;
    if (sourceMs < 5000)
        return -1;
    if (sourceMs < 8000)
        return 3000 + (sourceMs - 5000) / 2;
    return 4500 + (sourceMs - 8000);
}

int channelDiff(QRgb a, const QColor &b)
{
    return std::max({qAbs(qRed(a) - b.red()), qAbs(qGreen(a) - b.green()), qAbs(qBlue(a) - b.blue())});
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject probe(const QString &file)
{
    const QString out = VelRecTest::runFfprobe({QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                                QStringLiteral("-of"), QStringLiteral("json"), file});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QImage frameAt(const QString &file, double ms, const QString &png)
{
    QString error;
    if (!VelRecTest::runFfmpeg({QStringLiteral("-ss"), QString::number(ms / 1000.0, 'f', 4), QStringLiteral("-i"), file,
                                QStringLiteral("-frames:v"), QStringLiteral("1"), png},
                               &error))
        qWarning().noquote() << error;
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Output times (ms) of the frames that are much brighter than the rest: the white flashes.
QList<double> flashFrameTimes(const QString &file, const QString &raw)
{
    if (!VelRecTest::runFfmpeg({QStringLiteral("-i"), file, QStringLiteral("-vf"),
                                QStringLiteral("scale=32:18,format=gray"), QStringLiteral("-f"),
                                QStringLiteral("rawvideo"), raw}))
        return {};
    const QByteArray bytes = readAll(raw);
    QList<double> means;
    for (qsizetype i = 0; i + 576 <= bytes.size(); i += 576) {
        double sum = 0;
        for (qsizetype j = i; j < i + 576; ++j)
            sum += uchar(bytes.at(j));
        means.append(sum / 576);
    }
    QList<double> sorted = means;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
    QList<double> times;
    for (int i = 0; i < means.size(); ++i) {
        if (means.at(i) > median + 50)
            times.append(i * kFrameMs);
    }
    return times;
}

// The frame number each output frame shows (the fixture's frame code, the screen filling the
// picture), -1 where it cannot be read.
QList<int> frameCodes(const QString &file, const QSize &size, const QString &raw)
{
    if (!VelRecTest::runFfmpeg({QStringLiteral("-i"), file, QStringLiteral("-vf"),
                                QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()),
                                QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"),
                                QStringLiteral("rawvideo"), raw}))
        return {};
    const QByteArray bytes = readAll(raw);
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    QList<int> codes;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        const QImage frame(reinterpret_cast<const uchar *>(bytes.constData() + at), size.width(), size.height(),
                           size.width() * 3, QImage::Format_RGB888);
        codes.append(VelRecTest::frameCodeAt(frame));
    }
    return codes;
}

QVector<float> monoSamples(const QString &file, const QString &raw)
{
    if (!VelRecTest::runFfmpeg({QStringLiteral("-i"), file, QStringLiteral("-vn"), QStringLiteral("-ac"),
                                QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                QStringLiteral("-f"), QStringLiteral("f32le"), raw}))
        return {};
    const QByteArray bytes = readAll(raw);
    QVector<float> samples(bytes.size() / 4);
    memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 4);
    return samples;
}

// Goertzel power of `hz` over samples [from, from + n).
double tonePower(const QVector<float> &s, qsizetype from, qsizetype n, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
    double a = 0, b = 0;
    for (qsizetype i = from; i < from + n && i < s.size(); ++i) {
        const double c = s.at(i) + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(n * n);
}

// Output times (ms) where the 1 kHz beep starts, at 4 ms resolution.
QList<double> beepOnsets(const QVector<float> &s)
{
    constexpr qsizetype window = 192;
    QList<double> onsets;
    bool on = false;
    for (qsizetype i = 0; i + window <= s.size(); i += window) {
        const bool loud = tonePower(s, i, window, 1000) > 0.01;
        if (loud && !on)
            onsets.append(double(i) * 1000.0 / 48000.0);
        on = loud;
    }
    return onsets;
}

// Median difference between the layer rectangle and the source picture zoomed by z about the
// best centre near the picture's middle third; 255 when nothing could be compared.
int bestZoomMismatch(const QImage &composed, const QRectF &layer, const QImage &source, double z)
{
    int best = 255;
    for (double cy = 0.2; cy <= 0.8; cy += 0.025) {
        for (double cx = 0.2; cx <= 0.8; cx += 0.025) {
            QList<int> diffs;
            for (int gy = 1; gy < 10; ++gy) {
                for (int gx = 1; gx < 16; ++gx) {
                    const double u = gx / 16.0, v = gy / 10.0;
                    const double px = (u - 0.5) / z + cx, py = (v - 0.5) / z + cy;
                    if (px < 0 || px >= 1 || py < 0 || py >= 1)
                        continue;
                    const QRgb shown = composed.pixel(int(layer.x() + u * layer.width()),
                                                      int(layer.y() + v * layer.height()));
                    diffs.append(channelDiff(shown, QColor(source.pixel(int(px * source.width()),
                                                                        int(py * source.height())))));
                }
            }
            if (diffs.size() < 60)
                continue;
            std::sort(diffs.begin(), diffs.end());
            best = std::min(best, diffs.at(diffs.size() / 2));
        }
    }
    return best;
}

// Where the subtitle box colour covers the lower part of the picture.
QRect subtitleBox(const QImage &image)
{
    QRect box;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (channelDiff(image.pixel(x, y), kSubtitleBox) <= 16)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestExportEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VelRecTest::GeneratedProject m_project;
    QString m_mutedProject; // the same project with the microphone muted
    QList<double> m_gpuFlashes;

    QString exportWith(const QString &projectFile, ExportController::Resolution resolution,
                       ExportComposerFactory factory, const QString &name)
    {
        ExportController controller(projectFile, std::move(factory));
        if (!controller.load())
            return QString();
        return runExport(controller, resolution, name);
    }

    QString runExport(ExportController &controller, ExportController::Resolution resolution, const QString &name)
    {
        QSignalSpy finished(&controller, &ExportController::exportFinished);
        QSignalSpy failed(&controller, &ExportController::exportError);
        controller.setOutputPath(m_dir.filePath(QStringLiteral("out")));
        controller.setOutputFileName(name);
        controller.setExportParam(ExportController::FileFormat_MP4, resolution, ExportController::Fps_30,
                                  ExportController::Quality_Medium);
        controller.startExport();
        (void)QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 120000);
        if (!failed.isEmpty())
            qWarning().noquote() << "export failed:" << failed.first().first().toString();
        return finished.isEmpty() ? QString() : finished.first().first().toString();
    }

    // Video h264 at size and 30 fps, exactly one AAC stream, length as the clips say.
    void checkStreams(const QString &file, const QSize &size)
    {
        const QJsonObject info = probe(file);
        int audioStreams = 0;
        bool video = false;
        for (const QJsonValue &value : info.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = value.toObject();
            if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
                ++audioStreams;
                QCOMPARE(s.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
            } else if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
                video = true;
                QCOMPARE(s.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
                QCOMPARE(s.value(QStringLiteral("width")).toInt(), size.width());
                QCOMPARE(s.value(QStringLiteral("height")).toInt(), size.height());
                QCOMPARE(s.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30/1"));
                const double seconds = s.value(QStringLiteral("duration")).toString().toDouble();
                QVERIFY2(std::abs(seconds * 1000 - kOutputMs) <= kFrameMs,
                         qPrintable(QStringLiteral("video lasts %1 s").arg(seconds)));
            }
        }
        QVERIFY(video);
        QCOMPARE(audioStreams, 1);
    }

    // Every flash the picture shows has its beep within one frame, and the flashes are where
    // the cut and the speed change put them.
    void checkSync(const QString &file, const QList<double> &flashes)
    {
        const QList<double> beeps = beepOnsets(monoSamples(file, m_dir.filePath(QStringLiteral("audio.raw"))));
        QVERIFY2(flashes.size() >= 4, qPrintable(QStringLiteral("%1 flashes").arg(flashes.size())));
        for (double flash : flashes) {
            const bool expected = std::any_of(m_project.flashTimesMs.cbegin(), m_project.flashTimesMs.cend(),
                                              [flash](qint64 source) {
                                                  const double out = outputTimeOf(double(source));
                                                  return out >= 0 && std::abs(out - flash) <= kFrameMs + 1;
                                              });
            QVERIFY2(expected, qPrintable(QStringLiteral("flash at %1 ms where none belongs").arg(flash)));
            const auto near = std::find_if(beeps.cbegin(), beeps.cend(),
                                           [flash](double beep) { return std::abs(beep - flash) <= kFrameMs + 4; });
            QVERIFY2(near != beeps.cend(), qPrintable(QStringLiteral("flash at %1 ms without its beep").arg(flash)));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VelRecTest::ProjectFixtureOptions options;
        options.durationMs = 10000;
        options.screenSize = kScreen;
        options.camera = false;
        options.flashPeriodMs = 1000;
        options.clips = {{0, 3000, 1.0}, {5000, 8000, 2.0}, {8000, 10000, 1.0}};
        options.zooms = {{600, 2600, 2.0}};
        m_project = VelRecTest::generateProject(m_dir.filePath(QStringLiteral("project")), options);
        QVERIFY2(m_project.ok, qPrintable(m_project.error));

        // Colour background and an SRT subtitle with an opaque box, shown over source 0.2..2.5 s.
        QFile srt(QDir(m_project.assetFolder).filePath(QStringLiteral("subtitles.srt")));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,200 --> 00:00:02,500\nExport subtitle\n\n");
        srt.close();
        RecordMetadata metadata;
        QVERIFY(metadata.load(m_project.projectFile));
        metadata.projectName = QStringLiteral("Demo");
        metadata.renderMouse = false; // the pointer would cover the compared pixels
        metadata.background.type = BackgroundSettings::Color;
        metadata.background.backgroundColor = kBackground.name();
        metadata.subtitle.enabled = true;
        metadata.subtitle.srtPath = QStringLiteral("subtitles.srt");
        metadata.subtitle.style.backgroundColor = kSubtitleBox;
        metadata.subtitle.style.showBackground = true;
        QVERIFY(metadata.save());

        metadata.muteMicrophone = true;
        m_mutedProject = QDir(m_project.folder).filePath(QStringLiteral("muted.kwtp"));
        QJsonDocument doc(metadata.toJson());
        QFile muted(m_mutedProject);
        QVERIFY(muted.open(QIODevice::WriteOnly));
        muted.write(doc.toJson());
    }

    void exportsTheEditedProject_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("size");
        QTest::newRow("720p") << int(ExportController::Res_720P) << QSize(1280, 720);
        QTest::newRow("1080p") << int(ExportController::Res_1080P) << QSize(1920, 1080);
    }

    void exportsTheEditedProject()
    {
        QFETCH(int, resolution);
        QFETCH(QSize, size);
        const QString file = exportWith(m_project.projectFile, ExportController::Resolution(resolution), {},
                                        QStringLiteral("Demo"));
        QVERIFY(!file.isEmpty());
        checkStreams(file, size);

        // 0.5 s: no zoom yet; background at the border, the subtitle's box low in the middle.
        const QImage early = frameAt(file, 500 + kFrameMs / 2, m_dir.filePath(QStringLiteral("early.png")));
        QCOMPARE(early.size(), size);
        for (const QPoint &p : {QPoint(3, 3), QPoint(size.width() - 4, size.height() / 2),
                                QPoint(size.width() / 2, size.height() - 4)})
            QVERIFY2(channelDiff(early.pixel(p), kBackground) <= 8, qPrintable(QColor(early.pixel(p)).name()));
        const QRect box = subtitleBox(early);
        QVERIFY2(box.width() > size.width() / 20 && box.height() > size.height() / 40
                     && std::abs(box.center().x() - size.width() / 2) < size.width() / 20,
                 qPrintable(QStringLiteral("subtitle box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width())
                                .arg(box.height())));
        // 5.6 s (source 9.1 s): the subtitle has ended.
        const QImage late = frameAt(file, 5600 + kFrameMs / 2, m_dir.filePath(QStringLiteral("late.png")));
        QVERIFY(subtitleBox(late).width() < size.width() / 40);

        // 1.8 s: zoomed in by 2 on the screen's picture, inside its padded rectangle.
        const QImage zoomed = frameAt(file, 1800 + kFrameMs / 2, m_dir.filePath(QStringLiteral("zoomed.png")));
        DecoderManager reference;
        reference.mode = 0;
        RecordMetadata metadata;
        QVERIFY(metadata.load(m_project.projectFile));
        QVERIFY(openVideoSources(&reference, &metadata));
        QVERIFY(readLayerCPUFrame(&reference, reference.sources.first(), 1800));
        const QImage source = reference.sources.first()->image.convertToFormat(QImage::Format_RGB32);
        const QRectF layer(size.width() * 0.05, size.height() * 0.05, size.width() * 0.9, size.height() * 0.9);
        const int atTwo = bestZoomMismatch(zoomed, layer, source, 2.0);
        const int atOne = bestZoomMismatch(zoomed, layer, source, 1.0);
        qDebug() << "zoom mismatch at 2x" << atTwo << "at 1x" << atOne;
        QVERIFY2(atTwo <= 16 && atTwo < atOne, qPrintable(QStringLiteral("mismatch %1 / %2").arg(atTwo).arg(atOne)));

        const QList<double> flashes = flashFrameTimes(file, m_dir.filePath(QStringLiteral("video.raw")));
        checkSync(file, flashes);
        if (m_gpuFlashes.isEmpty())
            m_gpuFlashes = flashes;
    }

    // One loaded project exported twice: the composer starts over at the second size, with its
    // subtitles and background again.
    void exportsAgainAtTheCanvasSize()
    {
        ExportController controller(m_project.projectFile);
        QVERIFY(controller.load());
        QVERIFY(!runExport(controller, ExportController::Res_720P, QStringLiteral("First")).isEmpty());
        const QString file = runExport(controller, ExportController::Original, QStringLiteral("Second"));
        QVERIFY(!file.isEmpty());
        checkStreams(file, kScreen);
        const QImage early = frameAt(file, 500 + kFrameMs / 2, m_dir.filePath(QStringLiteral("again.png")));
        QVERIFY(channelDiff(early.pixel(2, 2), kBackground) <= 8);
        QVERIFY(subtitleBox(early).width() > kScreen.width() / 20);
    }

    // A half-speed clip followed by a cut: its last output frame shows the latest source frame
    // at or before its source time (983 ms), not the flash frame at the clip's end (1000 ms,
    // inside the cut). The next clip starts on the flash at 2000 ms, its only one. Every output
    // frame, the ones at both clip ends included, shows the source frame the mapping gives.
    void slowClipEndsBeforeTheCut()
    {
        VelRecTest::ProjectFixtureOptions options;
        options.sessionId = QStringLiteral("half_speed");
        options.durationMs = 3000;
        options.screenSize = QSize(320, 180);
        options.camera = false;
        options.microphone = false;
        options.mouseTrack = false;
        options.noZooms = true;
        options.clips = {{0, 1000, 0.5}, {2000, 3000, 1.0}};
        options.frameCode = true;
        options.canvasPadding = 0;
        const VelRecTest::GeneratedProject project =
            VelRecTest::generateProject(m_dir.filePath(QStringLiteral("half")), options);
        QVERIFY2(project.ok, qPrintable(project.error));
        const QString file = exportWith(project.projectFile, ExportController::Original, {}, QStringLiteral("Half"));
        QVERIFY(!file.isEmpty());
        const QList<double> flashes = flashFrameTimes(file, m_dir.filePath(QStringLiteral("half.raw")));
        QCOMPARE(flashes.size(), 1);
        QCOMPARE(qRound(flashes.first()), 2000);

        // Output frame i is at i / 30 s: source frame i / 2 in the slow clip (0..59), then frame i
        // from 2000 ms on (60..89). Frames 30..59 of the source lie in the cut.
        const QList<int> codes = frameCodes(file, options.screenSize, m_dir.filePath(QStringLiteral("half.rgb")));
        QCOMPARE(codes.size(), 90);
        QList<int> expected;
        for (int i = 0; i < 90; ++i)
            expected.append(i < 60 ? i / 2 : i);
        QCOMPARE(codes, expected);
    }

    // Without the GPU compositor: the same length, the same cut and speed mapping, and the
    // muted microphone's 660 Hz tone gone while the system's 440 Hz tone stays.
    void exportsOnTheCpuPath()
    {
        const ExportComposerFactory cpuOnly = [] {
            auto loop = std::make_unique<ExportLoop>(std::make_unique<ComposerExportFrameSource>());
            loop->setUseGpu(false);
            return loop;
        };
        const QString file = exportWith(m_mutedProject, ExportController::Res_720P, cpuOnly, QStringLiteral("Cpu"));
        QVERIFY(!file.isEmpty());
        checkStreams(file, QSize(1280, 720));
        const QList<double> flashes = flashFrameTimes(file, m_dir.filePath(QStringLiteral("cpu.raw")));
        checkSync(file, flashes);
        if (!m_gpuFlashes.isEmpty())
            QCOMPARE(flashes, m_gpuFlashes);

        const QVector<float> samples = monoSamples(file, m_dir.filePath(QStringLiteral("cpu-audio.raw")));
        QVERIFY(samples.size() > 48000);
        // 0.3..0.8 s: between beeps, the steady tones only.
        const double system = tonePower(samples, 14400, 24000, 440);
        const double microphone = tonePower(samples, 14400, 24000, 660);
        qDebug() << "440 Hz" << system << "660 Hz" << microphone;
        QVERIFY(system > 1e-4);
        QVERIFY(microphone < system / 100);
    }
};

QTEST_MAIN(TestExportEndToEnd)
#include "tst_export_end_to_end.moc"
