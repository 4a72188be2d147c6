// The beep finder that the recording-road test and benchmark judge flash-and-beep pairs by: each
// beep found at its first sample, nothing else taken for one, also in a loud low tone whose
// samples were dropped or repeated one at a time (as following the system clock does).
#include "FlashBeepSource.h"

#include <QtTest>

#include <cmath>

using namespace FlashBeep;

class TestBeepOnsets : public QObject
{
    Q_OBJECT

private slots:
    void foundAtTheirStart_data();
    void foundAtTheirStart();
};

void TestBeepOnsets::foundAtTheirStart_data()
{
    QTest::addColumn<double>("toneLevel");
    QTest::addColumn<int>("editEvery");  // one sample dropped or repeated every so many; 0: none
    QTest::addColumn<bool>("repeat");

    QTest::newRow("quiet tone") << 0.046 << 0 << false;
    QTest::newRow("loud tone") << 0.17 << 0 << false;
    QTest::newRow("loud tone, samples dropped") << 0.17 << 1700 << false;
    QTest::newRow("loud tone, samples repeated") << 0.17 << 1700 << true;
}

void TestBeepOnsets::foundAtTheirStart()
{
    QFETCH(double, toneLevel);
    QFETCH(int, editEvery);
    QFETCH(bool, repeat);

    // Ten seconds of a 440 Hz tone with a 60 ms 3 kHz beep every half second from 0.3 s on; the
    // edits fall where the tone is steepest, where a click is largest.
    QVector<float> sound;
    QList<int> beeps;
    qint64 source = 0;
    int nextEdit = editEvery;
    int beepLeft = 0;
    int beepPhase = 0;
    while (sound.size() < 10 * kRate) {
        const int at = int(sound.size());
        if (at >= kRate * 3 / 10 && (at - kRate * 3 / 10) % (kRate / 2) == 0) {
            beeps << at;
            beepLeft = kRate * 60 / 1000;
            beepPhase = 0;
        }
        float sample = float(toneLevel * std::sin(2 * M_PI * 440.0 * double(source) / kRate));
        if (beepLeft > 0) {
            sample += float(0.49 * std::sin(2 * M_PI * 3000.0 * beepPhase++ / kRate));
            --beepLeft;
        }
        sound << sample;
        ++source;
        const double phase = std::fmod(440.0 * double(source) / kRate, 1.0);
        if (editEvery > 0 && --nextEdit <= 0 && (phase < 0.01 || std::fabs(phase - 0.5) < 0.01)) {
            source += repeat ? -1 : 1;
            nextEdit = editEvery;
        }
    }

    const QList<int> onsets = beepOnsets(sound);
    QStringList found;
    for (const int onset : onsets)
        found << QString::number(onset);
    QCOMPARE(onsets.size(), beeps.size());
    for (qsizetype i = 0; i < beeps.size(); ++i)
        QVERIFY2(std::abs(onsets.at(i) - beeps.at(i)) <= 3, qPrintable(found.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestBeepOnsets)
#include "tst_beep_onsets.moc"
