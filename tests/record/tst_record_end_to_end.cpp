// One whole recording on an X server of its own: a region layer of an animated screen, a tone
// played into the default sink, two clicks, a pause, and the finished project checked on disk.
#include "AnimatedWindow.h"
#include "RecordRig.h"
#include "RecordTestSupport.h"

#include "audio/AudioManager.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "recording/ZoomEventTracker.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace RecordTest;

namespace {


// Clicks without blocking the GUI thread, which keeps taking frames and audio meanwhile.
bool click(int x, int y)
{
    // One xdotool call moves the pointer and presses button 1, so the click cannot land before the
    // move.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                              QStringLiteral("click"), QStringLiteral("1")});
    if (!xdotool.waitForStarted(5000))
        return false;
    QElapsedTimer guard;
    guard.start();
    // Each pass runs the event loop for about 5 ms, which also lets QProcess notice the exit.
    // After 10 s the loop gives up, and a process still running makes the result false.
    while (xdotool.state() != QProcess::NotRunning && guard.elapsed() < 10000)
        QTest::qWait(5);
    return xdotool.state() == QProcess::NotRunning && xdotool.exitCode() == 0;
}

// Stored paths may be relative to the asset folder: "a.mp4" with folder "/tmp/p" gives
// "/tmp/p/a.mp4", while an absolute path comes back unchanged.
QString resolved(const QString &path, const QString &assetFolder)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(assetFolder).filePath(path);
}

} // namespace

class TestRecordEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void recordingBecomesAProject()
    {
        // Declared first and so destroyed last: the objects below that write into the folder are
        // gone before it is removed.
        QTemporaryDir folder;
        // A full-screen window whose content changes every frame.
        AnimatedWindow screen(movingStripe(80));
        screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        QProcess tone;
        // `-re` feeds the tone at playing speed. Its 30 s must outlast the waits below, about 0.3
        // s before the start, 6 s of recording and 1 s of pause.
        tone.start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=740:duration=30"),
                    QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("record-road tone")});
        QVERIFY(tone.waitForStarted());
        // A failed QVERIFY returns from the slot at once, so the guard stops ffmpeg on that way
        // out too. It runs before the QProcess it refers to is destroyed.
        const auto stopTone = qScopeGuard([&] {
            tone.kill();
            tone.waitForFinished();
        });

        LayerManager layers;
        layers.setRecordFps(30);
        ZoomEventTracker tracker;
        tracker.initialize();
        tracker.startTracking();
        AudioOutputDeviceListModel outputs;  // nothing chosen: the default sink
        AudioManager audio;
        QVERIFY(audio.initAudioCapture());
        QVERIFY(audio.initMicrophoneCapture());
        audio.setAudioOutputDeviceListModel(&outputs);
        HistoryListModel history;
        // A history inside the temporary folder starts empty, so the single entry expected at the
        // end can only come from this recording.
        history.setStoragePath(folder.filePath(QStringLiteral("history")));

        // Declared after the objects it is wired to, so that it is destroyed before them.
        RecordController controller;
        wireRecordController(controller, layers, tracker, history, &audio, folder.filePath(QStringLiteral("Recordings")));

        // Covers x 100 to 899 and y 100 to 699, so both clicks below fall inside. The 4:3 shape
        // also fixes the thumbnail's height.
        const QRect region(100, 100, 800, 600);
        QVERIFY(layers.addScreenRegionLayer(0, region.x(), region.y(), region.width(), region.height(), QString(),
                                            QString(), QJSValue(), QJSValue()));
        const QString layerId = layers.layerListModel()->layerInfoAt(0)->layerId();
        QTest::qWait(300);  // the tone reaches the sink before the recording starts

        QVERIFY(controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
        RecordSession *session = controller.recordSession();
        // Connected before the stop, so that no emission is missed and a second one would be
        // counted.
        QSignalSpy finished(session, &RecordSession::sessionFinished);
        const auto recordingTime = [&] { return controller.currentTimestamp(); };

        QVERIFY(waitForClockSpinning(recordingTime, 300));
        // One second of wall time passes while paused. If it leaked into the video or audio, that
        // file would outlast the recording by far more than the 0.2 s allowed below.
        controller.pauseRecord();
        QTest::qWait(1000);
        controller.resumeRecord();

        QVERIFY(waitForClockSpinning(recordingTime, 600));
        // The click takes an unknown time, so the clock is read on both sides of it and the zoom
        // is checked against that interval.
        const qint64 firstBefore = recordingTime();
        QVERIFY(click(500, 400));
        const qint64 firstAfter = recordingTime();
        // The second press comes 1.5 s after the first, within the 3 s a zoom stays open, so both
        // must end up in one event. Presses at 600 and 2100 ms give a zoom from 600 to about 5100
        // ms.
        QVERIFY(waitForClockSpinning(recordingTime, firstBefore + 1500));
        const qint64 lastBefore = recordingTime();
        QVERIFY(click(520, 420));
        const qint64 lastAfter = recordingTime();

        // Recording past the last press plus 3 s lets the zoom close by itself instead of being
        // cut off by the stop.
        QVERIFY(waitForClockSpinning(recordingTime, 6000));
        QString projectPath;
        qint64 reportedDuration = -1;
        QJSEngine engine;
        // The evaluated value is the function. It fills two global variables, and `path` stays
        // undefined until the call, so its becoming a string shows that the callback ran.
        QJSValue onSuccess = engine.evaluate(
            QStringLiteral("var path, duration; (function(p, d) { path = p; duration = d; })"));
        controller.stopRecord(onSuccess, QJSValue());
        QTRY_VERIFY_WITH_TIMEOUT(engine.globalObject().property(QStringLiteral("path")).isString(), 60000);
        projectPath = engine.globalObject().property(QStringLiteral("path")).toString();
        reportedDuration = qint64(engine.globalObject().property(QStringLiteral("duration")).toNumber());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(controller.recordStatus(), RecordController::RecordStatus_Idle);

        // The project file and every path it stores.
        RecordMetadata project;
        QVERIFY(project.load(projectPath));
        const QString assets = project.assetPath();
        QVERIFY(QFileInfo(assets).isDir());
        QVERIFY(qAbs(project.duration - reportedDuration) <= 20);  // read just before and at the stop
        // The stop is requested only once the clock has reached 6000 ms; the upper bound leaves 2
        // s for slow clicks and waits.
        QVERIFY2(project.duration >= 6000 && project.duration < 8000, qPrintable(QString::number(project.duration)));
        QCOMPARE(project.canvasSize, region.size());
        QCOMPARE(project.initialLayers.size(), layers.layerListModel()->rowCount());
        QCOMPARE(project.initialLayers.first().orginSourceRegion, region);
        QVERIFY(project.layerVideoPaths.contains(layerId));
        QStringList stored = project.layerVideoPaths.values();
        stored << project.audioPath << project.thumbnailPath;
        for (const QString &track : project.mouseTrackPaths)
            stored << track;
        QVERIFY(!project.mouseTrackPaths.isEmpty());
        // A microphone track is optional, but if the project names one, its file must exist.
        if (!project.microphonePath.isEmpty())
            stored << project.microphonePath;
        for (const QString &path : stored)
            QVERIFY2(QFileInfo::exists(resolved(path, assets)), qPrintable(path));

        // Video and audio last as long as the recording without its pause.
        const double recorded = project.duration / 1000.0;
        const QString video = resolved(project.layerVideoPaths.value(layerId), assets);
        const double videoEnd = streamEnd(video, QStringLiteral("v"));
        // 0.2 s is six frames at 30 fps.
        QVERIFY2(qAbs(videoEnd - recorded) <= 0.2, qPrintable(QStringLiteral("video %1 s, recorded %2 s")
                                                                   .arg(videoEnd).arg(recorded)));
        const QString systemAudio = resolved(project.audioPath, assets);
        const double audioEnd = streamEnd(systemAudio, QStringLiteral("a"));
        QVERIFY2(qAbs(audioEnd - recorded) <= 0.2, qPrintable(QStringLiteral("audio %1 s, recorded %2 s")
                                                                   .arg(audioEnd).arg(recorded)));
        const QVector<float> samples = MediaProbe::decodeAudioMono(systemAudio);
        double energy = 0;
        for (float s : samples)
            energy += double(s) * s;
        // Root mean square of the samples: silence gives about 0. An empty decode divides by 1
        // instead of 0 and fails as well.
        QVERIFY2(std::sqrt(energy / qMax(1, samples.size())) > 0.01, "the tone is missing from system_audio.m4a");

        // One zoom event from the first click to 3 s after the last press.
        const QList<ZoomEvent> &zooms = project.zoomEventListModel()->records();
        // Exactly one event also makes `first()` valid, since a mismatch returns here.
        QCOMPARE(zooms.size(), 1);
        const ZoomEvent zoom = zooms.first();
        QVERIFY2(zoom.startMs() >= firstBefore && zoom.startMs() <= firstAfter + 200,
                 qPrintable(QStringLiteral("zoom opens at %1, click %2..%3").arg(zoom.startMs()).arg(firstBefore).arg(firstAfter)));
        // With the last press between 2130 and 2180 ms, the end must lie between 5130 and 5480 ms.
        QVERIFY2(zoom.endMs() >= lastBefore + 3000 && zoom.endMs() <= lastAfter + 3000 + 300,
                 qPrintable(QStringLiteral("zoom closes at %1, last press %2..%3").arg(zoom.endMs()).arg(lastBefore).arg(lastAfter)));

        // Thumbnail of the region, 640 wide.
        const QImage thumbnail(resolved(project.thumbnailPath, assets));
        QCOMPARE(QFileInfo(project.thumbnailPath).fileName(), QStringLiteral("thumbnail.jpg"));
        QCOMPARE(thumbnail.width(), 640);
        // 640 * 600 / 800 = 480, the region's proportions.
        QCOMPARE(thumbnail.height(), 480);

        // The history holds the project.
        QCOMPARE(history.count(), 1);
        QCOMPARE(history.get(0).value(QStringLiteral("filePath")).toString(), projectPath);
    }

private:
    // Waits on the recording's own clock, not wall time, and may overshoot `ms` by a poll of about
    // 5 ms or more. Events keep running meanwhile.
    static bool waitForClockSpinning(const std::function<qint64()> &clock, qint64 ms)
    {
        QElapsedTimer guard;
        guard.start();
        while (clock() < ms) {
            // A clock that stands still would loop forever; after 20 s of wall time the caller's
            // QVERIFY fails instead.
            if (guard.elapsed() > 20000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
};

QTEST_MAIN(TestRecordEndToEnd)
#include "tst_record_end_to_end.moc"
