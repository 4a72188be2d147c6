// A recording killed with SIGKILL leaves video and audio files that decode up to their last
// fragment.
#include "MediaProbe.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedRecordingStillDecodes();
};

void TestCrashSafety::killedRecordingStillDecodes()
{
    QTemporaryDir dir;
    QProcess recorder;
    recorder.setStandardErrorFile(QProcess::nullDevice());  // its log would fill the pipe
    recorder.start(QStringLiteral(CRASH_RECORDER_PATH), {dir.path()});
    QVERIFY(recorder.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += recorder.readAllStandardOutput()).contains("recording")
                                 || recorder.state() != QProcess::Running, 10000);
    QCOMPARE(recorder.state(), QProcess::Running);
    QTest::qWait(5000);
    recorder.kill();  // SIGKILL: no trailer, no index
    QVERIFY(recorder.waitForFinished(5000));
    QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);

    const QString video = dir.filePath(QStringLiteral("layer.mp4"));
    const int frames = MediaProbe::decodedVideoFrames(video);
    QVERIFY2(frames >= 4 * 30, qPrintable(QStringLiteral("%1 video frames").arg(frames)));

    const QString audio = dir.filePath(QStringLiteral("system_audio.m4a"));
    const QVector<float> samples = MediaProbe::decodeAudioMono(audio);
    QVERIFY2(samples.size() >= 4 * 48000, qPrintable(QStringLiteral("%1 audio samples").arg(samples.size())));
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
