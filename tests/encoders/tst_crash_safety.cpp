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
    // Five seconds through the encoders, however long a busy machine takes for them; half-second
    // fragments leave at least four and a half in the files.
    QTRY_VERIFY_WITH_TIMEOUT((out += recorder.readAllStandardOutput()).contains("encoded")
                                 || recorder.state() != QProcess::Running, 60000);
    QVERIFY2(out.contains("recording"), out.constData());
    QCOMPARE(recorder.state(), QProcess::Running);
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
