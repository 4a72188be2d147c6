// A device whose clock runs off the system's, read every 10 ms with jittery dating: the count of
// the frames handed on must stay with the true time, and the frames must only be thinned or
// repeated, never reordered or made up.
#include "audio/SampleClockFollower.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {
constexpr int kRate = 48000;
constexpr int kFramesPerRead = 480;

struct Outcome
{
    double worstLateOffsetMs = 0;  // largest |count - true time| over the second half
    double finalOffsetMs = 0;
    qint64 changedFrames = 0;
    qint64 frames = 0;
};

// `ppm`: how much faster than the system the device produces frames. `jitterUs`: the dating's
// error of every read, uniform in +-jitterUs; every `spikeEvery`-th reading is dated `spikeUs`
// early (a thread preempted between its reading and its question).
Outcome follow(double ppm, int seconds, qint64 jitterUs, int spikeEvery, qint64 spikeUs)
{
    SampleClockFollower follower;
    QRandomGenerator random(7);
    Outcome outcome;
    double trueUs = 0;     // when the first frame of the next read was really captured
    double countedUs = 0;  // where the frames handed on so far put it
    const int reads = seconds * kRate / kFramesPerRead;
    for (int read = 0; read < reads; ++read) {
        qint64 dated = qint64(trueUs) + qint64(random.bounded(2 * jitterUs + 1)) - jitterUs;
        if (spikeEvery > 0 && read % spikeEvery == spikeEvery - 1)
            dated -= spikeUs;
        const int delta = follower.correction(qint64(countedUs), dated, kFramesPerRead, kRate);
        outcome.changedFrames += std::abs(delta);
        outcome.frames += kFramesPerRead;
        countedUs += double(kFramesPerRead + delta) * 1e6 / kRate;
        trueUs += double(kFramesPerRead) * 1e6 / (kRate * (1 + ppm * 1e-6));
        if (read >= reads / 2)
            outcome.worstLateOffsetMs = qMax(outcome.worstLateOffsetMs, std::fabs(countedUs - trueUs) / 1000.0);
    }
    outcome.finalOffsetMs = (countedUs - trueUs) / 1000.0;
    return outcome;
}

QByteArray numbered(int frames, int bytesPerFrame)
{
    QByteArray pcm(qsizetype(frames) * bytesPerFrame, '\0');
    for (int i = 0; i < frames; ++i)
        std::memcpy(pcm.data() + qsizetype(i) * bytesPerFrame, &i, sizeof(int));
    return pcm;
}

QList<int> numbers(const QByteArray &pcm, int bytesPerFrame)
{
    QList<int> out;
    for (qsizetype at = 0; at + bytesPerFrame <= pcm.size(); at += bytesPerFrame) {
        int n = 0;
        std::memcpy(&n, pcm.constData() + at, sizeof(int));
        out << n;
    }
    return out;
}
} // namespace

class TestSampleClockFollower : public QObject
{
    Q_OBJECT

private slots:
    void countStaysWithTheTrueTime_data();
    void countStaysWithTheTrueTime();
    void framesThinnedOrRepeatedInOrder_data();
    void framesThinnedOrRepeatedInOrder();
};

void TestSampleClockFollower::countStaysWithTheTrueTime_data()
{
    QTest::addColumn<double>("ppm");
    QTest::addColumn<qint64>("jitterUs");
    QTest::addColumn<int>("spikeEvery");
    QTest::addColumn<double>("maxChangedShare");

    // The null sink of the test's sound server runs about 350 ppm fast: 210 ms in ten minutes.
    QTest::newRow("sink 350 ppm fast") << 350.0 << qint64(3000) << 0 << 0.0006;
    QTest::newRow("device 800 ppm slow") << -800.0 << qint64(3000) << 0 << 0.0012;
    QTest::newRow("near the limit, 1800 ppm") << 1800.0 << qint64(1000) << 0 << 0.0021;
    QTest::newRow("late readings now and then") << 350.0 << qint64(3000) << 37 << 0.0006;
    // A clock in step is left alone but for a few frames against the jitter.
    QTest::newRow("in step") << 0.0 << qint64(3000) << 0 << 0.0001;
}

void TestSampleClockFollower::countStaysWithTheTrueTime()
{
    QFETCH(double, ppm);
    QFETCH(qint64, jitterUs);
    QFETCH(int, spikeEvery);
    QFETCH(double, maxChangedShare);
    const Outcome outcome = follow(ppm, 600, jitterUs, spikeEvery, 40000);
    const QString figures = QStringLiteral("worst offset %1 ms over the last five minutes, final %2 ms, %3 of %4 frames changed")
                                .arg(outcome.worstLateOffsetMs).arg(outcome.finalOffsetMs).arg(outcome.changedFrames)
                                .arg(outcome.frames);
    qInfo().noquote() << figures;
    // Counted from the start, the drift alone would be ppm * 600 s (210 ms at 350 ppm).
    QVERIFY2(outcome.worstLateOffsetMs <= 4.0, qPrintable(figures));
    QVERIFY2(double(outcome.changedFrames) / outcome.frames <= maxChangedShare, qPrintable(figures));
}

void TestSampleClockFollower::framesThinnedOrRepeatedInOrder_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delta");

    QTest::newRow("one dropped") << 480 << -1;
    QTest::newRow("three dropped") << 480 << -3;
    QTest::newRow("one repeated") << 480 << 1;
    QTest::newRow("two repeated") << 480 << 2;
    QTest::newRow("all but one dropped") << 4 << -3;
    QTest::newRow("none") << 480 << 0;
}

void TestSampleClockFollower::framesThinnedOrRepeatedInOrder()
{
    QFETCH(int, frames);
    QFETCH(int, delta);
    constexpr int kBytesPerFrame = 8;  // stereo float
    const QList<int> out = numbers(SampleClockFollower::adjusted(numbered(frames, kBytesPerFrame), kBytesPerFrame, delta),
                                   kBytesPerFrame);
    QCOMPARE(out.size(), frames + delta);
    QSet<int> seen;
    for (qsizetype i = 0; i < out.size(); ++i) {
        QVERIFY(out.at(i) >= 0 && out.at(i) < frames);
        seen.insert(out.at(i));
        if (i == 0)
            continue;
        const int step = out.at(i) - out.at(i - 1);
        // Dropping thins the frames, repeating doubles some: in order either way.
        QVERIFY2(delta < 0 ? step >= 1 : step == 0 || step == 1,
                 qPrintable(QStringLiteral("frame %1 after %2").arg(out.at(i)).arg(out.at(i - 1))));
        // Spread out: a change is never next to another one while there is room between them.
        if (i >= 2 && std::abs(delta) * 2 <= frames)
            QVERIFY(step == 1 || out.at(i - 1) - out.at(i - 2) == 1);
    }
    QCOMPARE(int(seen.size()), delta < 0 ? frames + delta : frames);
}

QTEST_MAIN(TestSampleClockFollower)
#include "tst_sample_clock_follower.moc"
