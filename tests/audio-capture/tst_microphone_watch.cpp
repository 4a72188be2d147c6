// The microphone watch's decisions, window by window, for the sample formats it reads.
#include "audio/MicrophoneWatch.h"

#include <QtTest>

#include <cstring>

namespace {
// One packet of 480 mono frames in `format`: 'Z' exact zeros, 'L' a single sample of about
// 3e-5 (below the low-level thresholds), 'S' a loud constant.
QByteArray packet(char kind, const AudioFormat &format)
{
    const int frames = 480;
    const int bytes = format.bitsPerSample / 8;
    QByteArray out(frames * bytes, '\0');
    const double level = kind == 'S' ? 0.5 : kind == 'L' ? 3.1e-5 : 0.0;
    const int count = kind == 'L' ? 1 : frames;
    for (int i = 0; i < count; ++i) {
        char *p = out.data() + i * bytes;
        if (format.isFloat) {
            const float f = float(level);
            std::memcpy(p, &f, 4);
        } else if (format.bitsPerSample == 16) {
            const qint16 s = qint16(std::lround(level * 32768.0));
            std::memcpy(p, &s, 2);
        } else if (format.bitsPerSample == 24) {
            const qint32 s = qint32(std::lround(level * 8388608.0));
            p[0] = char(s & 0xff);
            p[1] = char((s >> 8) & 0xff);
            p[2] = char((s >> 16) & 0xff);
        } else {
            const qint32 s = qint32(std::lround(level * 2147483648.0));
            std::memcpy(p, &s, 4);
        }
    }
    return out;
}

AudioFormat monoFormat(int bits, bool isFloat)
{
    AudioFormat format;
    format.channels = 1;
    format.bitsPerSample = bits;
    format.isFloat = isFloat;
    return format;
}
} // namespace

class TestMicrophoneWatch : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void finalCallNeverActs();
};

void TestMicrophoneWatch::decisions_data()
{
    // windows: one letter per second of capture. Z all-zero packets, L low level, S sound,
    // H only packets flagged silent, X a silent packet and a loud one, E no packets at all.
    // actions: what evaluate answers at the end of each window: . nothing, R restart,
    // B report blocked. A restart is carried out at once.
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("restarts");

    QTest::newRow("zeros: three restarts, then one report") << true << 16 << false << "ZZZZZZZZZZZZ" << ".R.R.R.B...." << 3;
    QTest::newRow("zeros in 24-bit") << true << 24 << false << "ZZZZ" << ".R.R" << 2;
    QTest::newRow("zeros in float") << true << 32 << true << "ZZ" << ".R" << 1;
    QTest::newRow("low level: three windows per restart") << true << 16 << false << "LLLLLLLLLLLL" << "..R..R..R..." << 3;
    QTest::newRow("low level in 32-bit") << true << 32 << false << "LLL" << "..R" << 1;
    QTest::newRow("loud window resets the streak") << true << 16 << false << "LLSLLL" << ".....R" << 1;
    QTest::newRow("loud window between zeros") << true << 16 << false << "ZSZZ" << "...R" << 1;
    QTest::newRow("silent-flag window counts neither way") << true << 16 << false << "ZHZ" << "..R" << 1;
    QTest::newRow("empty window counts neither way") << true << 16 << false << "ZEZ" << "..R" << 1;
    QTest::newRow("silent flag with sound resets") << true << 16 << false << "ZXZ" << "..." << 0;
    QTest::newRow("sound clears the report") << true << 16 << false << "ZZZZZZZZSZZ" << ".R.R.R.B..B" << 3;
    QTest::newRow("sound in float keeps quiet") << true << 32 << true << "SSSS" << "...." << 0;
    QTest::newRow("system audio is never restarted") << false << 16 << false << "ZZZZZZ" << "......" << 0;
}

void TestMicrophoneWatch::decisions()
{
    QFETCH(bool, microphone);
    QFETCH(int, bits);
    QFETCH(bool, isFloat);
    QFETCH(QString, windows);
    QFETCH(QString, actions);
    QFETCH(int, restarts);
    const AudioFormat format = monoFormat(bits, isFloat);

    MicrophoneWatch watch(microphone);
    watch.reset();
    qint64 clock = 0;
    QString got;
    for (const QChar window : windows) {
        const char kind = window.toLatin1();
        for (int step = 0; step < 10; ++step) {
            clock += 100;
            if (kind == 'H' || (kind == 'X' && step == 0)) {
                watch.measurePacket(nullptr, 480, format, true);
            } else if (kind == 'X') {
                const QByteArray loud = packet('S', format);
                watch.measurePacket(loud.constData(), 480, format, false);
            } else if (kind != 'E') {
                const QByteArray data = packet(kind, format);
                watch.measurePacket(data.constData(), 480, format, false);
            }
            const MicrophoneWatch::Action action = watch.evaluate(clock);
            if (step < 9) {
                QCOMPARE(action, MicrophoneWatch::Action::None);  // no verdict inside a window
                continue;
            }
            if (action == MicrophoneWatch::Action::Restart) {
                got += QLatin1Char('R');
                watch.beginRestart();
                clock = 0;
                watch.restarted(clock);
            } else {
                got += action == MicrophoneWatch::Action::ReportBlocked ? QLatin1Char('B') : QLatin1Char('.');
            }
        }
    }
    QCOMPARE(got, actions);
    QCOMPARE(watch.restartCount(), restarts);
}

void TestMicrophoneWatch::finalCallNeverActs()
{
    const AudioFormat format = monoFormat(16, false);
    MicrophoneWatch watch(true);
    watch.reset();
    const QByteArray zeros = packet('Z', format);
    watch.measurePacket(zeros.constData(), 480, format, false);
    QCOMPARE(watch.evaluate(1000), MicrophoneWatch::Action::None);
    watch.measurePacket(zeros.constData(), 480, format, false);
    // The window after the loop is not judged: no restart, no streak.
    QCOMPARE(watch.evaluate(1500, true), MicrophoneWatch::Action::None);
    QCOMPARE(watch.zeroStreak(), 1);
}

QTEST_GUILESS_MAIN(TestMicrophoneWatch)
#include "tst_microphone_watch.moc"
