// The preview player on a generated project: paused peeks and seeks, playback with sound paced
// by the audio clock, removed stretches, the end, the peek cache and the recovery from a lost
// GPU device.
#include "MachineShare.h"
#include "PreviewTestSupport.h"
#include "ProjectFixture.h"

#include "preview/Preview.h"
#include "preview/PreviewAudioFeed.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "composition/SubtitleDrawParams.h"
#include "composition/VideoComposer.h"
#include "subtitles/SubtitleListModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/mathematics.h>
}

using namespace VelRecTest;

namespace {

// Collects what the preview's threads signal, on the test's thread. Only the newest picture is
// kept; holding them all would keep every texture of the compositor's ring busy.
class Collector : public QObject
{
public:
    struct Info
    {
        int64_t timelineMs = 0;
        int64_t decodeMs = 0;
        QSize size;
    };

    explicit Collector(Preview *preview)
    {
        connect(preview, &Preview::previewFrameReady, this,
                [this](const PreviewFrame &f) {
                    if (f.isNull())
                        return;
                    frames.append({ f.timelineMs, f.decodeMs, f.size });
                    latest = f;
                },
                Qt::QueuedConnection);
        connect(preview, &Preview::realTimeChanged, this, [this](qlonglong t) { times.append(t); },
                Qt::QueuedConnection);
        connect(preview, &Preview::reachEndPause, this, [this] { ++ends; }, Qt::QueuedConnection);
    }
    void clear()
    {
        frames.clear();
        times.clear();
        ends = 0;
    }
    // The newest frame composed for timeline time t, or null.
    const Info *frameAt(int64_t t) const
    {
        for (int i = int(frames.size()) - 1; i >= 0; --i) {
            if (frames[i].timelineMs == t)
                return &frames[i];
        }
        return nullptr;
    }

    QList<Info> frames;
    PreviewFrame latest;
    QList<qlonglong> times;
    int ends = 0;
};

std::shared_ptr<RecordMetadata> load(const GeneratedProject &project)
{
    auto metadata = std::make_shared<RecordMetadata>();
    if (!metadata->load(project.projectFile))
        return nullptr;
    metadata->renderMouse = false;
    return metadata;
}

void setClips(RecordMetadata &metadata, const QList<FixtureClip> &clips)
{
    VideoClipListModel &model = *metadata.videoClipListModel();
    while (model.count() > 0)
        model.remove(0);
    for (int i = 0; i < clips.size(); ++i)
        model.addClip(VideoClip(QStringLiteral("c%1").arg(i), clips[i].startMs, clips[i].endMs, clips[i].speed));
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pausedSeeksShowTheExactFrame();
    void firstPictureComesFromTheClipStart_data();
    void firstPictureComesFromTheClipStart();
    void playsToTheEndWithSoundAndRestarts();
    void removedStretchIsSkippedWithoutTimelineJump();
    void frameSlotsCountFramesAsTheDecodersDo();
    void composesEachFramePeriodOnce();
    void firstPlayStartsAtThePausedSeek();
    void peeksServeOnlyTheNewest();
    void peekCacheReusesDecodedFrames();
    void emptyClipListPausesOnce();
    void lostDeviceResumesInPlace();
    void redrawAskedDuringTheFirstPictureIsServed();
    void subtitleEditsDuringPlayback();
    void cropFramesComeFromTheScreenVideo_data();
    void cropFramesComeFromTheScreenVideo();

private:
    QTemporaryDir m_dir;
    GeneratedProject m_project;
    TextureReader m_reader;
};

void TestPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProjectFixtureOptions options;
    options.durationMs = 6000;
    options.screenSize = QSize(640, 360);
    options.camera = false;
    options.noZooms = true;
    options.mouseTrack = false;
    options.canvasPadding = 0;
    m_project = generateProject(m_dir.path(), options);
    QVERIFY2(m_project.ok, qPrintable(m_project.error));
    QVERIFY(m_project.flashTimesMs.size() >= 3);
}

void TestPreview::pausedSeeksShowTheExactFrame()
{
    auto metadata = load(m_project);
    QVERIFY(metadata);
    Preview preview;
    QVERIFY(preview.init(metadata));
    QVERIFY(preview.isPaused());
    Collector got(&preview);
    const int frameMs = 1000 / 30;
    int seeks = 0;
    for (qint64 flash : std::as_const(m_project.flashTimesMs)) {
        // Backwards and forwards, next to the flash and across key frames.
        for (qint64 t : { flash - frameMs, flash, flash + frameMs + 1, flash - 500 }) {
            QElapsedTimer shown;
            shown.start();
            const CpuTimes before = CpuTimes::now();
            preview.seekToFrameByMs(t);
            preview.requestPeekFrame(t, true);
            QTRY_VERIFY_WITH_TIMEOUT(!got.latest.isNull() && got.latest.timelineMs == t, 5000);
            // The bound holds with the machine to spare; where other programs took most of it, the
            // decoders wait for a core and the time says nothing about the seek.
            const double others = othersShare(before, CpuTimes::now());
            QVERIFY2(shown.elapsed() <= 1000 || others > 0.5,
                     qPrintable(QStringLiteral("%1 ms: shown after %2 ms, other programs used %3 % of the machine")
                                    .arg(t).arg(shown.elapsed()).arg(others * 100.0, 0, 'f', 1)));
            ++seeks;
            const QImage image = m_reader.read(*got.latest.texture);
            QCOMPARE(image.size(), QSize(metadata->canvasSize));
            const double white = whiteShare(image);
            if (t == flash)
                QVERIFY2(white > 0.95, qPrintable(QStringLiteral("%1 ms: %2").arg(t).arg(white)));
            else
                QVERIFY2(white < 0.5, qPrintable(QStringLiteral("%1 ms: %2").arg(t).arg(white)));
        }
    }
    QVERIFY(seeks >= 20);
    // The still of the paused picture is the same frame.
    preview.seekToFrameByMs(m_project.flashTimesMs.first());
    preview.requestPeekFrame(m_project.flashTimesMs.first(), true);
    QTRY_VERIFY_WITH_TIMEOUT(got.frames.size() > 0 && got.frames.last().timelineMs == m_project.flashTimesMs.first(), 5000);
    const QImage still = preview.currentFrameImage(true);
    QCOMPARE(still.size(), QSize(metadata->canvasSize));
    QVERIFY(whiteShare(still) > 0.95);

    // An edit of a layer record shows at once on the paused picture.
    for (LayerProperties &layer : metadata->initialLayers)
        layer.isVisible = false;
    got.clear();
    preview.refreshLayerProperties();
    QTRY_VERIFY_WITH_TIMEOUT(!got.frames.isEmpty(), 5000);
    QVERIFY(whiteShare(m_reader.read(*got.latest.texture)) < 0.05);
}

void TestPreview::firstPictureComesFromTheClipStart_data()
{
    QTest::addColumn<bool>("startAtFlash");
    QTest::newRow("clip from the start") << false;
    QTest::newRow("clip from a flash") << true;
}

// The pictures decoded while the preview opens serve the first paused picture only when the
// timeline's start shows the video's start.
void TestPreview::firstPictureComesFromTheClipStart()
{
    QFETCH(bool, startAtFlash);
    auto metadata = load(m_project);
    QVERIFY(metadata);
    const int64_t start = startAtFlash ? m_project.flashTimesMs.first() : 0;
    setClips(*metadata, { { start, 6000, 1.0 } });
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    preview.requestPeekFrame(0, true);
    QTRY_VERIFY_WITH_TIMEOUT(!got.latest.isNull() && got.latest.timelineMs == 0, 5000);
    QCOMPARE(got.latest.decodeMs, start);
    const double white = whiteShare(m_reader.read(*got.latest.texture));
    QVERIFY2(startAtFlash ? white > 0.95 : white < 0.5, qPrintable(QString::number(white)));
}

void TestPreview::playsToTheEndWithSoundAndRestarts()
{
    auto metadata = load(m_project);
    setClips(*metadata, { { 0, 1500, 1.0 }, { 1500, 3000, 2.0 } });
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    QElapsedTimer wall;
    wall.start();
    preview.togglePause();
    QVERIFY(!preview.isPaused());
    QTRY_COMPARE_WITH_TIMEOUT(got.ends, 1, 10000);
    QVERIFY(preview.isPaused());
    // 1.5 s at normal speed and 1.5 s of source at double speed take about 2.25 s.
    QVERIFY2(wall.elapsed() >= 2100, qPrintable(QString::number(wall.elapsed())));
    QVERIFY(!got.times.isEmpty());
    for (int i = 1; i < got.times.size(); ++i)
        QVERIFY2(got.times[i] >= got.times[i - 1], qPrintable(QStringLiteral("%1 after %2").arg(got.times[i]).arg(got.times[i - 1])));
    QVERIFY(got.times.last() >= 2200);
    // Frames follow the clock; in the fast clip the source runs twice as fast as the timeline.
    QVERIFY(got.frames.size() > 20);
    const Collector::Info *late = nullptr;
    for (const Collector::Info &f : std::as_const(got.frames)) {
        if (f.timelineMs > 1700 && f.timelineMs < 2100) {
            late = &f;
            break;
        }
    }
    QVERIFY(late);
    QVERIFY2(std::llabs(late->decodeMs - (1500 + (late->timelineMs - 1500) * 2)) <= 120,
             qPrintable(QStringLiteral("t %1 d %2").arg(late->timelineMs).arg(late->decodeMs)));
    // The sound went through the clips: every period asked the feed for its source frames, and
    // where the device fell behind the clock (a busy machine starves the sound server) the feed
    // skipped ahead instead. The skip is counted at speed 1, which undercounts the fast clip.
    const int64_t requested = preview.audioFeed()->requestedSourceFrames();
    const int64_t skipped = preview.skippedAudioUs() * 48000 / 1000000;
    QVERIFY2(requested > 48000 / 2 && requested + skipped > 48000 * 2,
             qPrintable(QStringLiteral("%1 source frames asked for, %2 skipped").arg(requested).arg(skipped)));

    // After the end, a resume starts again at the beginning.
    got.clear();
    preview.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(!got.times.isEmpty(), 5000);
    QVERIFY2(got.times.first() < 1000, qPrintable(QString::number(got.times.first())));
    preview.togglePause();
    QVERIFY(preview.isPaused());
}

void TestPreview::removedStretchIsSkippedWithoutTimelineJump()
{
    auto metadata = load(m_project);
    setClips(*metadata, { { 0, 1000, 1.0 }, { 4000, 5000, 1.0 } });
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    QElapsedTimer wall;
    wall.start();
    preview.togglePause();
    QTRY_COMPARE_WITH_TIMEOUT(got.ends, 1, 10000);
    // The 3 s removed stretch is jumped over, not waited through (2 s of timeline take 5 s then).
    QVERIFY2(wall.elapsed() < 4500, qPrintable(QString::number(wall.elapsed())));
    // The timeline never goes back and never leaps by the removed stretch (a busy machine may
    // delay a device period, so a step may be long, but not 3 s).
    for (int i = 1; i < got.times.size(); ++i) {
        const qlonglong step = got.times[i] - got.times[i - 1];
        QVERIFY2(step >= 0 && step < 1000, qPrintable(QStringLiteral("%1 -> %2").arg(got.times[i - 1]).arg(got.times[i])));
    }
    QVERIFY(got.times.last() >= 1900);
    // Frames after the stretch come from the second clip's source.
    bool sawSecondClip = false;
    for (const Collector::Info &f : std::as_const(got.frames)) {
        if (f.timelineMs > 1100) {
            QVERIFY2(f.decodeMs >= 4000, qPrintable(QStringLiteral("t %1 d %2").arg(f.timelineMs).arg(f.decodeMs)));
            sawSecondClip = true;
        }
    }
    QVERIFY(sawSecondClip);
}

// A frame is due once its start, rounded to the millisecond by FFmpeg, is not later than the
// time asked for; the render thread's frame periods must agree at every millisecond, or a time
// just before a boundary names one frame while the decoders hand out the next.
void TestPreview::frameSlotsCountFramesAsTheDecodersDo()
{
    for (int fps : { 24, 25, 30, 50, 60 }) {
        int64_t due = 0;
        for (int64_t ms = 0; ms <= 5000; ++ms) {
            while (av_rescale_q(due + 1, AVRational { 1, fps }, AVRational { 1, 1000 }) <= ms)
                ++due;
            if (Preview::frameSlot(ms, fps) != due)
                QFAIL(qPrintable(QStringLiteral("%1 fps, %2 ms: slot %3, decoders %4")
                                     .arg(fps).arg(ms).arg(Preview::frameSlot(ms, fps)).arg(due)));
        }
    }
}

// The render thread composes once per frame period, in the middle of the period the listener
// hears: no source frame twice, and a frame is skipped only when a composition overran.
void TestPreview::composesEachFramePeriodOnce()
{
    auto metadata = load(m_project);
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    preview.seekToFrameByMs(500);
    preview.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(got.frames.size() > 90, 10000);
    preview.togglePause();
    const int64_t overruns = preview.overrunFrames() + preview.lateWakeups() + preview.missingFrames();
    int duplicates = 0;
    int skipped = 0;
    for (int i = 1; i < got.frames.size(); ++i) {
        const int64_t previous = Preview::frameSlot(got.frames[i - 1].decodeMs, 30);
        const int64_t current = Preview::frameSlot(got.frames[i].decodeMs, 30);
        duplicates += current == previous ? 1 : 0;
        skipped += current > previous + 1 ? 1 : 0;
    }
    QCOMPARE(duplicates, 0);
    // Each gap follows a period the thread lost: an overrun, a late wake-up or no frame decoded.
    QVERIFY2(skipped <= overruns,
             qPrintable(QStringLiteral("%1 gaps; %2 overran, %3 late, %4 not decoded")
                            .arg(skipped).arg(preview.overrunFrames()).arg(preview.lateWakeups()).arg(preview.missingFrames())));
}

// The playback decoders stay idle until the first play; a seek made before that is where
// playing starts.
void TestPreview::firstPlayStartsAtThePausedSeek()
{
    auto metadata = load(m_project);
    Preview preview;
    QVERIFY(preview.init(metadata));
    QVERIFY(!preview.isPlaybackDecoding());
    Collector got(&preview);
    const int64_t flash = m_project.flashTimesMs.at(1);
    const int64_t start = flash - 300;
    preview.seekToFrameByMs(start);
    preview.requestPeekFrame(start, true);
    QTRY_VERIFY_WITH_TIMEOUT(!got.latest.isNull() && got.latest.timelineMs == start, 5000);
    QVERIFY(!preview.isPlaybackDecoding());

    got.clear();
    preview.togglePause();
    QVERIFY(preview.isPlaybackDecoding());
    QTRY_VERIFY_WITH_TIMEOUT(!got.frames.isEmpty() && got.frames.last().timelineMs > flash + 100, 10000);
    preview.togglePause();
    QVERIFY2(got.frames.first().decodeMs >= start - 40 && got.frames.first().decodeMs < flash,
             qPrintable(QStringLiteral("first played frame %1 ms after a seek to %2 ms").arg(got.frames.first().decodeMs).arg(start)));
    // Frames already decoded from the file's start before the seek are never shown.
    for (const Collector::Info &f : std::as_const(got.frames))
        QVERIFY2(f.decodeMs >= start - 40, qPrintable(QString::number(f.decodeMs)));
}

void TestPreview::peeksServeOnlyTheNewest()
{
    auto metadata = load(m_project);
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    const int64_t decodesBefore = preview.peekDecodes();
    QElapsedTimer wall;
    wall.start();
    int64_t last = 0;
    for (int i = 0; i < 20; ++i) {
        last = 500 + i * 170;
        preview.requestPeekFrame(last);
        QTest::qWait(10);
    }
    QTRY_VERIFY_WITH_TIMEOUT(got.frameAt(last), 5000);
    const int64_t decodes = preview.peekDecodes() - decodesBefore;
    QVERIFY2(decodes <= wall.elapsed() / 30 + 1, qPrintable(QStringLiteral("%1 decodes in %2 ms").arg(decodes).arg(wall.elapsed())));
    QVERIFY(preview.peekWakeups() <= wall.elapsed() / 30 + 1);
    // Nothing older turns up after the newest.
    const int served = int(got.frames.size());
    QTest::qWait(100);
    QCOMPARE(int(got.frames.size()), served);
    QCOMPARE(got.frames.last().timelineMs, last);
}

void TestPreview::peekCacheReusesDecodedFrames()
{
    auto metadata = load(m_project);
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    const auto peek = [&](int64_t t) {
        preview.requestPeekFrame(t);
        return QTest::qWaitFor([&] { return got.frameAt(t) != nullptr; }, 5000);
    };
    QVERIFY(peek(1000));
    const int64_t decodes = preview.peekDecodes();
    QVERIFY(peek(1050));
    QVERIFY(peek(1100));
    QCOMPARE(preview.peekDecodes(), decodes);
    QVERIFY(peek(1101 + 1));
    QCOMPARE(preview.peekDecodes(), decodes + 1);
    // A canvas change drops the cache: the next peek decodes even at the same time.
    metadata->canvasSize = QSize(800, 600);
    preview.updateCanvasSize();
    QVERIFY(peek(1103));
    QCOMPARE(preview.peekDecodes(), decodes + 2);
    QCOMPARE(got.frameAt(1103)->size, QSize(800, 600));
}

void TestPreview::emptyClipListPausesOnce()
{
    auto metadata = load(m_project);
    setClips(*metadata, {});
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    preview.togglePause();
    QTRY_COMPARE_WITH_TIMEOUT(got.ends, 1, 5000);
    QVERIFY(preview.isPaused());
    QTest::qWait(100);
    QCOMPARE(got.ends, 1);
    QVERIFY(got.frames.isEmpty());
    QCOMPARE(preview.convertDecodeMsToRealMs(100), -1);
}

void TestPreview::lostDeviceResumesInPlace()
{
    auto metadata = load(m_project);
    Preview preview;
    QVERIFY(preview.init(metadata));
    Collector got(&preview);
    preview.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(!got.times.isEmpty() && got.times.last() > 800, 10000);
    preview.simulateDeviceLoss();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("GPU 设备丢失恢复完成"));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isPaused() && preview.isInitialized() && preview.currentTimelineMs() > 0
                                 && got.frames.size() > 0 && got.frames.last().timelineMs > 900,
                             10000);
    const qlonglong before = got.times.last();
    got.clear();
    QTRY_VERIFY_WITH_TIMEOUT(got.times.size() > 5, 5000);
    // Playback went on from where it was, not from the start.
    QVERIFY2(got.times.first() >= before - 200, qPrintable(QStringLiteral("%1 after %2").arg(got.times.first()).arg(before)));
    preview.togglePause();
}

// An edit asked for while the opened project's first picture is still on its way (the peek
// thread may not even have taken that request yet) is drawn, at the edit's canvas.
void TestPreview::redrawAskedDuringTheFirstPictureIsServed()
{
    for (int round = 0; round < 6; ++round) {
        auto metadata = load(m_project);
        Preview preview;
        QVERIFY(preview.init(metadata));
        Collector got(&preview);
        const QSize canvas = round % 2 ? QSize(360, 360) : QSize(480, 360);
        preview.requestPeekFrame(0, true);
        if (round >= 3)
            QThread::yieldCurrentThread();
        metadata->canvasSize = canvas;
        preview.updateCanvasSize();
        QTRY_VERIFY2_WITH_TIMEOUT(!got.frames.isEmpty() && got.frames.last().size == canvas,
                                  qPrintable(QStringLiteral("round %1: %2 frames").arg(round).arg(got.frames.size())), 5000);
    }
}

// The subtitle list is edited and reloaded on this thread while the render thread draws from
// it; every picture after an edit shows the edited text.
void TestPreview::subtitleEditsDuringPlayback()
{
    QTemporaryDir dir;
    const auto writeSrt = [&](const QString &name, int entries, const char *text) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < entries; ++i) {
            const int start = i * 6000 / entries;
            const int end = (i + 1) * 6000 / entries;
            file.write(QStringLiteral("%1\r\n00:00:%2,%3 --> 00:00:%4,%5\r\n%6 %1\r\n\r\n")
                           .arg(i + 1)
                           .arg(start / 1000, 2, 10, QLatin1Char('0')).arg(start % 1000, 3, 10, QLatin1Char('0'))
                           .arg(end / 1000, 2, 10, QLatin1Char('0')).arg(end % 1000, 3, 10, QLatin1Char('0'))
                           .arg(QLatin1String(text))
                           .toUtf8());
        }
        return file.fileName();
    };
    const QString few = writeSrt(QStringLiteral("few.srt"), 3, "few");
    const QString many = writeSrt(QStringLiteral("many.srt"), 400, "many");
    QVERIFY(!few.isEmpty() && !many.isEmpty());

    auto metadata = load(m_project);
    metadata->subtitle.enabled = true;
    Preview preview;
    QVERIFY(preview.init(metadata));
    SubtitleListModel list;
    QVERIFY(list.loadFromFile(few));
    preview.setSubtitleList(&list);
    Collector got(&preview);
    preview.togglePause();
    QElapsedTimer busy;
    busy.start();
    int edits = 0;
    while (busy.elapsed() < 2000) {
        QVERIFY(list.loadFromFile(edits % 2 ? few : many));
        list.setData(list.index(int(edits % list.count())), QStringLiteral("edited %1").arg(edits), SubtitleListModel::Text);
        ++edits;
        QCoreApplication::processEvents();
    }
    const int64_t composed = preview.composedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(preview.composedFrames() > composed, 5000);
    if (!preview.isPaused())
        preview.togglePause();
    QVERIFY(edits > 10);

    // The paused picture, redrawn after one more edit, carries the text of the entry shown.
    QVERIFY(list.loadFromFile(few));
    preview.seekToFrameByMs(2500);
    preview.requestPeekFrame(2500, true);
    QTRY_VERIFY_WITH_TIMEOUT(!got.latest.isNull() && got.latest.timelineMs == 2500, 5000);
    QVERIFY(list.setData(list.index(1), QStringLiteral("second, edited"), SubtitleListModel::Text));
    got.clear();
    preview.refreshLayerProperties();
    QTRY_VERIFY_WITH_TIMEOUT(!got.frames.isEmpty(), 5000);
    QCOMPARE(preview.composer()->subtitleRenderer().lastParams().text, QStringLiteral("second, edited"));
    preview.setSubtitleList(nullptr);
}

COMPOSITOR_TEST_MAIN(TestPreview)
// The crop dialog's frames: the screen video's own picture at the asked time, cut to the layer's
// origin region, from a decoder opened at the first request.
void TestPreview::cropFramesComeFromTheScreenVideo_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QSize>("size");
    QTest::newRow("whole frame") << QRect() << QSize(640, 360);
    QTest::newRow("origin region") << QRect(160, 90, 320, 180) << QSize(320, 180);
}

void TestPreview::cropFramesComeFromTheScreenVideo()
{
    QFETCH(QRect, region);
    QFETCH(QSize, size);
    auto metadata = load(m_project);
    QVERIFY(metadata);
    for (LayerProperties &layer : metadata->initialLayers)
        if (layer.layerType == 0)
            layer.orginSourceRegion = region;
    Preview preview;
    QVERIFY(preview.init(metadata));
    QSignalSpy crops(&preview, &Preview::cropFrameReady);
    const qint64 flash = m_project.flashTimesMs.at(1);
    for (qint64 t : { flash, flash - 500, flash }) {
        preview.selectCropFrame(t);
        QCOMPARE(crops.size(), 1);
        const auto frame = crops.takeFirst().at(0).value<PreviewFrame>();
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.size, size);
        QCOMPARE(frame.timelineMs, t);
        const double white = whiteShare(m_reader.read(*frame.texture));
        if (t == flash)
            QVERIFY2(white > 0.95, qPrintable(QStringLiteral("%1 ms: %2").arg(t).arg(white)));
        else
            QVERIFY2(white < 0.5, qPrintable(QStringLiteral("%1 ms: %2").arg(t).arg(white)));
    }
}

#include "tst_preview.moc"
