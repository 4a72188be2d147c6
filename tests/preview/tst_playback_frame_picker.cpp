// The frames a playback tick takes from the layers' decoders: real playback decoders on
// generated 30 fps files (frames at 0, 33, 67, ... ms; a key frame every second).
#include "ProjectFixture.h"
#include "TestWait.h"

#include "playback/PlaybackVideoDecoder.h"
#include "preview/PlaybackFramePicker.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace VelRecTest;

class TestPlaybackFramePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void takesTheNewestDueFrame_data();
    void takesTheNewestDueFrame();
    void aLayerWithoutADueFrameHoldsTheWholeTick_data();
    void aLayerWithoutADueFrameHoldsTheWholeTick();
    void aSeekNeverShowsFramesOfTheOldPosition();

private:
    // A decoder of `path` whose pool of `capacity` frames is full (capacity 0: not started, so
    // its pool stays empty).
    std::unique_ptr<PlaybackVideoDecoder> filledDecoder(const QString &path, uint32_t capacity);

    QTemporaryDir m_dir;
    QString m_video;
    QString m_lateVideo; // its first frame at 500 ms
};

void TestPlaybackFramePicker::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProjectFixtureOptions o;
    o.screenSize = QSize(320, 180);
    QString error;
    m_video = m_dir.filePath(QStringLiteral("screen.mp4"));
    QVERIFY2(generateScreenVideo(m_video, o, &error), qPrintable(error));
    o.screenStartOffsetMs = 500;
    m_lateVideo = m_dir.filePath(QStringLiteral("late.mp4"));
    QVERIFY2(generateScreenVideo(m_lateVideo, o, &error), qPrintable(error));
}

std::unique_ptr<PlaybackVideoDecoder> TestPlaybackFramePicker::filledDecoder(const QString &path, uint32_t capacity)
{
    auto decoder = std::make_unique<PlaybackVideoDecoder>();
    if (!decoder->init({ path, false, nullptr }))
        return nullptr;
    if (capacity == 0)
        return decoder;
    decoder->start(capacity);
    if (!waitFor([&] { return decoder->queuedFrames() == capacity; }))
        return nullptr;
    return decoder;
}

void TestPlaybackFramePicker::takesTheNewestDueFrame_data()
{
    QTest::addColumn<qint64>("decodeMs");
    QTest::addColumn<qint64>("takenMs");
    QTest::addColumn<qint64>("nextMs"); // what stays queued after it; -1: nothing (decoder behind)
    QTest::newRow("the first frame at its time") << qint64(0) << qint64(0) << qint64(33);
    QTest::newRow("between frames: the earlier one") << qint64(50) << qint64(33) << qint64(67);
    QTest::newRow("on a frame's own time") << qint64(33) << qint64(33) << qint64(67);
    QTest::newRow("a millisecond before the next") << qint64(66) << qint64(33) << qint64(67);
    QTest::newRow("past the pool: its last frame") << qint64(200) << qint64(67) << qint64(-1);
}

void TestPlaybackFramePicker::takesTheNewestDueFrame()
{
    QFETCH(qint64, decodeMs);
    QFETCH(qint64, takenMs);
    QFETCH(qint64, nextMs);
    // The pool holds exactly the frames at 0, 33 and 67 ms.
    std::unique_ptr<PlaybackVideoDecoder> decoder = filledDecoder(m_video, 3);
    QVERIFY(decoder);
    PlaybackVideoDecoder *d = decoder.get();
    std::lock_guard<std::recursive_mutex> guard(d->lock()); // the decode thread refills only after
    const PlaybackFramePicker::Pick pick = PlaybackFramePicker::pick({ d }, decodeMs);
    QVERIFY(pick.complete);
    QCOMPARE(pick.frames.size(), 1);
    QCOMPARE(qint64(pick.frames.at(0).ms), takenMs);
    QCOMPARE(qint64(d->ptsToMs(pick.frames.at(0).frame.pts)), takenMs);
    // Frames before the one taken went back to the decoder; it and the later ones stay queued.
    QCOMPARE(qint64(d->ptsToMs(d->frameAt(0).pts)), takenMs);
    if (nextMs >= 0)
        QCOMPARE(qint64(d->ptsToMs(d->frameAt(1).pts)), nextMs);
    else
        QVERIFY(d->frameAt(1).isEmpty());
    QCOMPARE(pick.behind, nextMs < 0);
}

void TestPlaybackFramePicker::aLayerWithoutADueFrameHoldsTheWholeTick_data()
{
    QTest::addColumn<bool>("waitingFirst");
    QTest::addColumn<bool>("waitingStarts"); // false: its pool stays empty; true: frames from 500 ms
    QTest::addColumn<qint64>("decodeMs");
    QTest::addColumn<bool>("complete");
    QTest::newRow("second pool empty") << false << false << qint64(50) << false;
    QTest::newRow("first pool empty") << true << false << qint64(50) << false;
    QTest::newRow("second layer's first frame later") << false << true << qint64(100) << false;
    QTest::newRow("first layer's first frame later") << true << true << qint64(100) << false;
    QTest::newRow("both due once the later layer starts") << false << true << qint64(500) << true;
}

void TestPlaybackFramePicker::aLayerWithoutADueFrameHoldsTheWholeTick()
{
    QFETCH(bool, waitingFirst);
    QFETCH(bool, waitingStarts);
    QFETCH(qint64, decodeMs);
    QFETCH(bool, complete);
    std::unique_ptr<PlaybackVideoDecoder> ready = filledDecoder(m_video, 5);
    std::unique_ptr<PlaybackVideoDecoder> waiting = waitingStarts ? filledDecoder(m_lateVideo, 5)
                                                                  : filledDecoder(m_video, 0);
    QVERIFY(ready && waiting);
    const QList<PlaybackVideoDecoder *> decoders = waitingFirst
        ? QList<PlaybackVideoDecoder *> { waiting.get(), ready.get() }
        : QList<PlaybackVideoDecoder *> { ready.get(), waiting.get() };
    const PlaybackFramePicker::Pick pick = PlaybackFramePicker::pick(decoders, decodeMs);
    QCOMPARE(pick.complete, complete);
    // Never a picture with one layer missing.
    QCOMPARE(pick.frames.size(), complete ? 2 : 0);
    if (complete) {
        // The later layer's first frame, and the newest the other layer has queued (0..133 ms).
        QCOMPARE(qint64(pick.frames.at(waitingFirst ? 0 : 1).ms), qint64(500));
        QCOMPARE(qint64(pick.frames.at(waitingFirst ? 1 : 0).ms), qint64(133));
    }
}

void TestPlaybackFramePicker::aSeekNeverShowsFramesOfTheOldPosition()
{
    // Two layers playing from the start, their pools full of the first frames; playback then
    // jumps to 2 s, as a seek while playing does, and ticks ask for 2 s at once.
    std::unique_ptr<PlaybackVideoDecoder> screen = filledDecoder(m_video, 5);
    std::unique_ptr<PlaybackVideoDecoder> camera = filledDecoder(m_video, 5);
    QVERIFY(screen && camera);
    const QList<PlaybackVideoDecoder *> decoders { screen.get(), camera.get() };
    QVERIFY(PlaybackFramePicker::pick(decoders, 0).complete);
    screen->seek(2000);
    camera->seek(2000);
    int held = 0;
    PlaybackFramePicker::Pick pick;
    QVERIFY(waitFor([&] {
        pick = PlaybackFramePicker::pick(decoders, 2000);
        held += pick.complete ? 0 : 1;
        // The first complete tick shows the key frame sought to in both layers, never a frame
        // queued before the seek.
        return pick.complete;
    }));
    QCOMPARE(pick.frames.size(), 2);
    QCOMPARE(qint64(pick.frames.at(0).ms), qint64(2000));
    QCOMPARE(qint64(pick.frames.at(1).ms), qint64(2000));
    qInfo() << "ticks held while the decoders sought:" << held;
}

QTEST_GUILESS_MAIN(TestPlaybackFramePicker)

#include "tst_playback_frame_picker.moc"
