// The three time axes of the player: building the time map from the clips and converting
// between timeline, playback and decode time.
#include "preview/PlaybackClip.h"

#include <QtTest>

// Checks PlaybackClips as plain arithmetic on clip lists, with no player or media involved. Each
// test passes source slices through build and then either inspects the resulting entries or feeds
// them to the conversion functions. Two of the conversions are table-driven, so their _data slot
// supplies the rows that the slot of the same name fetches. The expected numbers rest on one
// model: a removed stretch becomes a gap entry that takes up playback and decode time but no
// timeline time, while speed shortens a clip on the timeline and playback axes only.
Q_DECLARE_METATYPE(QList<ClipSlice>)

class TestPlaybackClips : public QObject
{
    Q_OBJECT

private slots:
    void build();
    void fromTimeline_data();
    void fromTimeline();
    void decodeToTimeline_data();
    void decodeToTimeline();
    void playToTimelineNeverEntersRemovedTime();
    void oddSpeedsLoseAtMostAMillisecondPerClip();
};

namespace {
// Source start, source end and speed: 3000 ms are removed between the clips, and the second clip's
// 2000 ms of source play in 1000 ms.
const QList<ClipSlice> kTwoClips { { 0, 5000, 1.0 }, { 8000, 10000, 2.0 } };
}

void TestPlaybackClips::build()
{
    const QList<PlaybackClip> clips = PlaybackClips::build(kTwoClips);
    QCOMPARE(clips.size(), 3);
    QVERIFY(!clips[0].isGap);
    QCOMPARE(clips[0].timelineStartMs, 0);
    QCOMPARE(clips[0].timelineEndMs, 5000);
    QCOMPARE(clips[0].playEndMs, 5000);
    QVERIFY(clips[1].isGap);
    // The gap keeps its full 3000 ms on the playback axis, so the next clip starts at play 8000
    // although its timeline start is 5000.
    QCOMPARE(clips[1].playStartMs, 5000);
    QCOMPARE(clips[1].playEndMs, 8000);
    QCOMPARE(clips[1].decodeEndMs, 8000);
    QCOMPARE(clips[2].timelineStartMs, 5000);
    QCOMPARE(clips[2].timelineEndMs, 6000);
    QCOMPARE(clips[2].playStartMs, 8000);
    QCOMPARE(clips[2].playEndMs, 9000);
    QCOMPARE(clips[2].decodeStartMs, 8000);
    QCOMPARE(clips[2].decodeEndMs, 10000);

    const QList<PlaybackClip> leading = PlaybackClips::build({ { 2000, 4000, 1.0 } });
    QCOMPARE(leading.size(), 2);
    QVERIFY(leading[0].isGap);
    QCOMPARE(leading[0].playEndMs, 2000);
    QVERIFY(PlaybackClips::build({}).isEmpty());
}

void TestPlaybackClips::fromTimeline_data()
{
    QTest::addColumn<QList<ClipSlice>>("source");
    QTest::addColumn<qint64>("timelineMs");
    QTest::addColumn<qint64>("decodeMs");
    QTest::addColumn<qint64>("playMs");
    QTest::newRow("first clip") << kTwoClips << qint64(1234) << qint64(1234) << qint64(1234);
    // 500 ms into the second clip: play is 8000 + 500, decode is 8000 + 500 * 2.
    QTest::newRow("double speed clip") << kTwoClips << qint64(5500) << qint64(9000) << qint64(8500);
    // Clip ends are exclusive, so 6000, the total length, already lies outside and gives zeros.
    QTest::newRow("past the end") << kTwoClips << qint64(6000) << qint64(0) << qint64(0);
    QTest::newRow("leading gap") << QList<ClipSlice> { { 2000, 4000, 1.0 } } << qint64(0) << qint64(2000)
                                 << qint64(2000);
    QTest::newRow("no clips") << QList<ClipSlice> {} << qint64(100) << qint64(0) << qint64(0);
}

void TestPlaybackClips::fromTimeline()
{
    QFETCH(QList<ClipSlice>, source);
    QFETCH(qint64, timelineMs);
    QFETCH(qint64, decodeMs);
    QFETCH(qint64, playMs);
    const QList<PlaybackClip> clips = PlaybackClips::build(source);
    const PlaybackClips::TimelinePosition p = PlaybackClips::fromTimeline(clips, timelineMs);
    QCOMPARE(p.decodeMs, decodeMs);
    QCOMPARE(p.playMs, playMs);
    // A position that was found must survive the way back; the zeros of a miss would not lead back
    // to the time asked for.
    if (p.found)
        QCOMPARE(PlaybackClips::playToTimeline(clips, p.playMs), timelineMs);
}

void TestPlaybackClips::decodeToTimeline_data()
{
    QTest::addColumn<qint64>("decodeMs");
    QTest::addColumn<qint64>("timelineMs");
    QTest::newRow("inside the fast clip") << qint64(9000) << qint64(5500);
    // Removed source time gives 0, unlike a time past the last clip, which gives -1.
    QTest::newRow("removed stretch") << qint64(6000) << qint64(0);
    QTest::newRow("past the end") << qint64(10000) << qint64(-1);
    QTest::newRow("first clip") << qint64(4999) << qint64(4999);
}

void TestPlaybackClips::decodeToTimeline()
{
    QFETCH(qint64, decodeMs);
    QFETCH(qint64, timelineMs);
    QCOMPARE(PlaybackClips::decodeToTimeline(PlaybackClips::build(kTwoClips), decodeMs), timelineMs);
}

// While the clock crosses a removed stretch (before the jump), the timeline stands at the
// stretch's start instead of running into time that is not on the timeline.
void TestPlaybackClips::playToTimelineNeverEntersRemovedTime()
{
    const QList<PlaybackClip> clips = PlaybackClips::build({ { 0, 1000, 1.0 }, { 4000, 5000, 1.0 } });
    int64_t previous = -1;
    for (int64_t p = 0; p < clips.last().playEndMs; p += 7) {
        const int64_t t = PlaybackClips::playToTimeline(clips, p);
        QVERIFY2(t >= previous, qPrintable(QStringLiteral("timeline went back at play %1").arg(p)));
        // One 7 ms step of the clock may move the timeline by 7 ms at most; the first round has no
        // earlier value to compare with.
        QVERIFY(t - previous <= 7 || previous < 0);
        QVERIFY(t <= 2000);
        previous = t;
    }
    QCOMPARE(PlaybackClips::playToTimeline(clips, 2500), 1000);
    // The gap's end and the next clip's start share timeline 1000, so the jump is seamless.
    QCOMPARE(PlaybackClips::playToTimeline(clips, 4000), 1000);
    QCOMPARE(PlaybackClips::playToDecode(clips, 4500), 4500);
}

void TestPlaybackClips::oddSpeedsLoseAtMostAMillisecondPerClip()
{
    const QList<PlaybackClip> clips = PlaybackClips::build({ { 0, 1000, 1.33 }, { 1000, 2000, 3.0 } });
    QCOMPARE(clips.size(), 2);
    QCOMPARE(clips[0].timelineEndMs, 751); // 1000 / 1.33 = 751.9, cut toward zero
    QCOMPARE(clips[1].timelineStartMs, 751);
    // 1000 / 3.0 is cut to 333 and added to the already cut 751, which keeps the clips adjacent;
    // the exact sum would be about 1085.2.
    QCOMPARE(clips[1].timelineEndMs, 1084);
    // A clip with no usable speed plays at normal speed instead of lasting forever.
    const QList<PlaybackClip> zero = PlaybackClips::build({ { 0, 1000, 0.0 } });
    QCOMPARE(zero[0].timelineEndMs, 1000);
}

QTEST_APPLESS_MAIN(TestPlaybackClips)
#include "tst_playback_clips.moc"
