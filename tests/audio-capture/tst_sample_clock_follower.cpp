// A device whose clock runs off the system's, read every 10 ms with jittery dating: the count of
// the frames handed on must stay with the true time, and the blocks it changes must be stretched
// or squeezed smoothly, never cut.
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

// A stereo block: a loud 440 Hz tone on the left, a constant on the right.
QByteArray toneBlock(int frames, const AudioFormat &format)
{
    QByteArray pcm(qsizetype(frames) * format.bytesPerFrame(), '\0');
    const double fullScale = format.isFloat ? 1.0 : double(qint64(1) << (format.bitsPerSample - 1)) - 1;
    for (int i = 0; i < frames; ++i) {
        const double left = 0.9 * std::sin(2 * M_PI * 440.0 * i / kRate), right = -0.5;
        char *frame = pcm.data() + qsizetype(i) * format.bytesPerFrame();
        if (format.isFloat) {
            const float samples[] = {float(left), float(right)};
            std::memcpy(frame, samples, sizeof samples);
        } else {
            const qint16 samples[] = {qint16(std::lround(left * fullScale)), qint16(std::lround(right * fullScale))};
            std::memcpy(frame, samples, sizeof samples);
        }
    }
    return pcm;
}

QList<double> channel(const QByteArray &pcm, const AudioFormat &format, int index)
{
    QList<double> out;
    const int bytesPerSample = format.bitsPerSample / 8;
    for (qsizetype at = 0; at + format.bytesPerFrame() <= pcm.size(); at += format.bytesPerFrame()) {
        const char *sample = pcm.constData() + at + index * bytesPerSample;
        if (format.isFloat) {
            float v;
            std::memcpy(&v, sample, sizeof v);
            out << v;
        } else {
            qint16 v;
            std::memcpy(&v, sample, sizeof v);
            out << v / 32767.0;
        }
    }
    return out;
}

// How sharply the sound bends anywhere: a cut or doubled frame in a tone is a corner.
double sharpestBend(const QList<double> &samples)
{
    double bend = 0;
    for (qsizetype i = 2; i < samples.size(); ++i)
        bend = qMax(bend, std::fabs(samples[i] - 2 * samples[i - 1] + samples[i - 2]));
    return bend;
}
} // namespace

class TestSampleClockFollower : public QObject
{
    Q_OBJECT

private slots:
    void countStaysWithTheTrueTime_data();
    void countStaysWithTheTrueTime();
    void blockStretchedWithoutAClick_data();
    void blockStretchedWithoutAClick();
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

void TestSampleClockFollower::blockStretchedWithoutAClick_data()
{
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delta");

    for (const bool isFloat : {true, false}) {
        const char *name = isFloat ? "float" : "16 bit";
        QTest::addRow("%s, one dropped", name) << isFloat << 480 << -1;
        QTest::addRow("%s, three dropped", name) << isFloat << 480 << -3;
        QTest::addRow("%s, one repeated", name) << isFloat << 480 << 1;
        QTest::addRow("%s, two repeated", name) << isFloat << 480 << 2;
        QTest::addRow("%s, short packet", name) << isFloat << 40 << -1;
        QTest::addRow("%s, none", name) << isFloat << 480 << 0;
    }
}

void TestSampleClockFollower::blockStretchedWithoutAClick()
{
    QFETCH(bool, isFloat);
    QFETCH(int, frames);
    QFETCH(int, delta);
    AudioFormat format;
    format.sampleRate = kRate;
    format.isFloat = isFloat;
    format.bitsPerSample = isFloat ? 32 : 16;
    const QByteArray in = toneBlock(frames, format);
    const QByteArray out = SampleClockFollower::adjusted(in, format, delta);
    QCOMPARE(out.size(), qsizetype(frames + delta) * format.bytesPerFrame());

    const QList<double> toneIn = channel(in, format, 0), toneOut = channel(out, format, 0);
    // It joins the blocks before and after as the tone did.
    QCOMPARE(toneOut.first(), toneIn.first());
    QCOMPARE(toneOut.last(), toneIn.last());
    // No corner: a frame cut from or doubled in this tone bends it about 20 times as sharply.
    const double bendIn = sharpestBend(toneIn), bendOut = sharpestBend(toneOut);
    QVERIFY2(bendOut <= bendIn * 1.2 + 1e-4, qPrintable(QStringLiteral("bend %1, the tone's %2").arg(bendOut).arg(bendIn)));
    // The channels stay apart.
    for (const double right : channel(out, format, 1))
        QVERIFY(std::fabs(right + 0.5) < 1e-4);
}

QTEST_MAIN(TestSampleClockFollower)
#include "tst_sample_clock_follower.moc"
