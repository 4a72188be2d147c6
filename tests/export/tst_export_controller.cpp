// The export controller: its rules (sizes, names, estimate), and its life with a worker thread:
// exactly one end signal per export, a cancel that is no error and removes the file, a second
// start refused without blocking, close() and destruction joining a running export. The composer
// behind it is a stand-in that really encodes plain frames with the export encoder.
#include "../encoders/MediaProbe.h"
#include "export/ExportController.h"
#include "export/ExportVideoEncoder.h"
#include "project/RecordMetadata.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <utility>

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Critical log lines from any thread while it lives.
class CriticalLines
{
public:
    // qInstallMessageHandler() takes a plain function pointer, so everything here is static. Let
    // just one object live at a time: a second would save handle() itself as s_previous, and
    // forwarding would then call itself without end.
    CriticalLines() { s_previous = qInstallMessageHandler(&CriticalLines::handle); }
    ~CriticalLines() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Runs on whichever thread logs, so the list is locked. The lock ends with the if block,
    // before the text is passed on; a previous handler that logs again therefore can't deadlock,
    // and the test's own output still appears.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtCriticalMsg) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        }
        s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

// Link between a test and the composers it causes to be made: the test sets the knobs before
// startExport(), the composer reports back. alive and composing are atomic because tests read them
// while an export runs; lastSettings is plain, so read it only after an end signal.
struct ComposerLog
{
    std::atomic<int> alive{0};
    std::atomic<bool> composing{false};
    ExportSettings lastSettings;
    bool failEarly = false;
    // Slows the encoding down so that a test can act in the middle of it: 20 ms on each of 120
    // frames makes a run last at least 2.4 s.
    int frameDelayMs = 0;
    // How long the worker goes on after its last signal (closing files, freeing the encoder).
    int windDownMs = 0;
};

// Encodes flat coloured frames as long as the project's duration, without sound. startCompose()
// does all the work in the calling thread and sends the progress and end signals; the other
// methods only hold state for it.
class EncodingComposer : public ExportComposer
{
public:
    explicit EncodingComposer(ComposerLog *log) : m_log(log) { ++m_log->alive; }
    ~EncodingComposer() override { --m_log->alive; }

    // The new object replaces m_metadata only once it has loaded, so a failed load leaves the
    // earlier project in place.
    bool loadMetadata(const QString &path) override
    {
        auto metadata = std::make_shared<RecordMetadata>();
        if (!metadata->load(path))
            return false;
        m_metadata = metadata;
        return true;
    }
    std::shared_ptr<const RecordMetadata> metadata() const override { return m_metadata; }
    QSize canvasSize() const override { return m_metadata ? m_metadata->canvasSize : QSize(); }
    int audioBitRate() const override { return 192000; }
    void setExportSettings(const ExportSettings &settings) override
    {
        m_settings = settings;
        m_log->lastSettings = settings;
    }
    // Only raises a flag and returns at once. The frame loop looks at it before each frame, so the
    // run ends after at most the frame in hand and its delay.
    void requestCancel() override { m_cancel = true; }
    bool isComposing() const override { return m_log->composing; }
    QString lastError() const override { return m_error; }

    // Returns when the output file is closed. A run that gets as far as the encoder sends exactly
    // one of cancelled, error or finished; a failEarly run sends none and leaves its text in
    // lastError(), so the caller has to report that case from the return value.
    bool startCompose() override
    {
        // A cancel left over from an earlier run on this object must not stop the new one.
        m_cancel = false;
        if (m_log->failEarly) {
            m_error = QStringLiteral("没有可用的视频源");
            return false;
        }
        m_log->composing = true;
        AVFormatContext *format = nullptr;
        avformat_alloc_output_context2(&format, nullptr, "mp4", m_settings.outputPath.toUtf8().constData());
        ExportVideoEncoder encoder;
        encoder.width = m_settings.width;
        encoder.height = m_settings.height;
        encoder.fps = m_settings.frameRate;
        encoder.quality = m_settings.quality;
        encoder.tryHardware = false;
        encoder.formatContext = format;
        // The order matters: the encoder's stream has to be in the context before the header is
        // written, and the header needs an open file. The first failure skips the remaining steps
        // and, through ok, the frame loop too.
        bool ok = encoder.initialize() && avio_open(&format->pb, m_settings.outputPath.toUtf8().constData(),
                                                     AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(format, nullptr) >= 0;
        // Multiplied before dividing, so that whole numbers lose nothing early: 4000 ms at 30 fps
        // gives 4000 * 30 / 1000 = 120 frames.
        const qint64 total = m_metadata->duration * m_settings.frameRate / 1000;
        QImage canvas(encoder.width, encoder.height, QImage::Format_ARGB32);
        bool cancelled = false;
        // k counts from 1 so that k / total reaches exactly 1.0 on the last frame; the encoder
        // gets k - 1, which starts the timestamps at 0. A failed encode ends the loop through ok.
        for (qint64 k = 1; ok && k <= total; ++k) {
            if (m_cancel) {
                cancelled = true;
                break;
            }
            // The hue moves 7 degrees per frame and wraps at 360, so neighbouring frames differ.
            canvas.fill(QColor::fromHsv(int(k * 7 % 360), 200, 200));
            ok = encoder.encodeImage(canvas, k - 1);
            // Once per 30 frames and on the last one: 120 frames give 0.25, 0.5, 0.75 and 1.0.
            // When the last frame is also a multiple of 30 it is still reported once.
            if (k % 30 == 0 || k == total)
                emit progressUpdated(double(k) / total, k, total);
            if (m_log->frameDelayMs)
                QThread::msleep(ulong(m_log->frameDelayMs));
        }
        // Flushing comes before the trailer, so frames the encoder still holds get into the file.
        // A cancelled run skips both and leaves an unfinished MP4 for the controller to remove.
        if (ok && !cancelled) {
            encoder.flush();
            ok = av_write_trailer(format) >= 0;
        }
        // The encoder still points to the format context, so it is closed before the context is
        // freed.
        encoder.close();
        // pb is null when the encoder failed to initialize or the file could not be opened.
        if (format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        // Cleared before the end signals below, so whoever receives one no longer sees
        // isComposing() as true.
        m_log->composing = false;
        if (cancelled) {
            emit composingCancelled();
            return false;
        }
        if (!ok) {
            m_error = encoder.lastError;
            emit composingError(m_error);
            return false;
        }
        emit composingFinished(m_settings.outputPath);
        // Sleeps after composingFinished has gone out, which keeps the worker busy while the test
        // already handles the end of the export.
        if (m_log->windDownMs)
            QThread::msleep(ulong(m_log->windDownMs));
        return true;
    }

private:
    // Not owned; it has to outlive the composer, whose destructor still writes to it.
    ComposerLog *m_log;
    std::shared_ptr<RecordMetadata> m_metadata;
    ExportSettings m_settings;
    // Atomic because the request comes from another thread than the one running the frame loop.
    std::atomic<bool> m_cancel{false};
    QString m_error;
};

// Create it before startExport(), since a spy records only what is sent after it is connected.
struct Spies
{
    explicit Spies(ExportController *c)
        : progress(c, &ExportController::updateProgress)
        , finished(c, &ExportController::exportFinished)
        , error(c, &ExportController::exportError)
        , cancelled(c, &ExportController::exportCancelled)
    {
    }
    // A refused start counts as well, because it is reported through exportError. Tests that
    // provoke one wait for the particular signal instead of this sum.
    int ends() const { return int(finished.count() + error.count() + cancelled.count()); }
    QSignalSpy progress, finished, error, cancelled;
};

} // namespace

class TestExportController : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_project;
    ComposerLog m_log;

    // Every composer the controller asks for is new but writes to the same m_log, so counts and
    // settings carry over from one export to the next. The lambda holds this, so a controller must
    // not outlive the test object.
    std::unique_ptr<ExportController> makeController()
    {
        return std::make_unique<ExportController>(m_project, [this] {
            return std::unique_ptr<ExportComposer>(new EncodingComposer(&m_log));
        });
    }

private slots:
    // Saves the small project that the tests load from disk: 320x180 and 4000 ms, thus 120 frames
    // at 30 fps. The folder must exist before save() writes into it.
    void initTestCase()
    {
        RecordMetadata metadata;
        metadata.sessionId = QStringLiteral("s1");
        metadata.projectFolder = m_dir.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(metadata.projectFolder));
        metadata.canvasSize = QSize(320, 180);
        metadata.duration = 4000;
        metadata.projectName = QStringLiteral("Demo");
        QVERIFY(metadata.save());
        m_project = metadata.projectFilePath();
    }

    // Qt Test calls this before each test function, so a delay or failure set by one test doesn't
    // reach the next. alive is left alone and keeps counting across all of them.
    void init()
    {
        m_log.failEarly = false;
        m_log.frameDelayMs = 0;
        m_log.windDownMs = 0;
    }

    // The short side takes the preset's number, whichever way the canvas is turned, and the long
    // side follows in proportion.
    void exportSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1080p to 720p") << QSize(1920, 1080) << int(ExportController::Res_720P) << QSize(1280, 720);
        QTest::newRow("portrait") << QSize(1080, 1920) << int(ExportController::Res_720P) << QSize(720, 1280);
        // 2560 * 720 / 1080 is 1706.67; the fraction is dropped, not rounded up to the odd 1707.
        QTest::newRow("wide, truncated") << QSize(2560, 1080) << int(ExportController::Res_720P) << QSize(1706, 720);
        QTest::newRow("odd long side made even") << QSize(1366, 768) << int(ExportController::Res_720P)
                                                 << QSize(1280, 720);
        QTest::newRow("square") << QSize(1000, 1000) << int(ExportController::Res_4K) << QSize(2160, 2160);
        QTest::newRow("scaled up") << QSize(1280, 720) << int(ExportController::Res_4K) << QSize(3840, 2160);
        QTest::newRow("original") << QSize(1922, 1082) << int(ExportController::Original) << QSize(1922, 1082);
        QTest::newRow("2K") << QSize(1920, 1080) << int(ExportController::Res_2K) << QSize(2560, 1440);
    }
    void exportSize()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, resolution);
        QFETCH(QSize, expected);
        QCOMPARE(ExportController::exportSize(canvas, resolution), expected);
    }

    void estimate_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("frameRate");
        QTest::addColumn<int>("quality");
        QTest::addColumn<qint64>("bytes");
        // Sound is 192000 / 8 * 60 = 1440000 bytes; the other 39375000 are video, 656250 bytes a
        // second or 5.25 Mbit/s.
        QTest::newRow("60 s 1080p30 high") << qint64(60000) << int(ExportController::Res_1080P)
                                           << int(ExportController::Fps_30) << int(ExportController::Quality_High)
                                           << qint64(40815000);
        QTest::newRow("under a second") << qint64(999) << int(ExportController::Res_4K)
                                        << int(ExportController::Fps_60) << int(ExportController::Quality_Best)
                                        << qint64(0);
        // Ten seconds of sound are 24000 * 10 = 240000 bytes, and video adds 1875000 bytes a
        // second. Original takes its size from the canvas that estimate() passes, 1920x1080 in
        // every row.
        QTest::newRow("original 1920x1080, 60, best") << qint64(10000) << int(ExportController::Original)
                                                      << int(ExportController::Fps_60)
                                                      << int(ExportController::Quality_Best) << qint64(240000 + 18750000);
    }
    void estimate()
    {
        QFETCH(qint64, durationMs);
        QFETCH(int, resolution);
        QFETCH(int, frameRate);
        QFETCH(int, quality);
        QFETCH(qint64, bytes);
        QCOMPARE(ExportController::estimateBytes(durationMs, 192000, QSize(1920, 1080), resolution, frameRate, quality),
                 bytes);
    }

    void outputNaming()
    {
        QTemporaryDir dir;
        QCOMPARE(ExportController::uniqueOutputPath(dir.path(), "Demo"), dir.filePath("Demo.mp4"));
        QFile(dir.filePath("Demo.mp4")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("Demo(1).mp4")).open(QIODevice::WriteOnly);
        QCOMPARE(ExportController::uniqueOutputPath(dir.path(), "Demo"), dir.filePath("Demo(2).mp4"));
        // A broken link is taken too: the export would create the file it points to.
        QVERIFY(QFile::link(dir.filePath("elsewhere/x.mp4"), dir.filePath("Demo(2).mp4")));
        // QFile::exists() follows links and returns false for a broken one, so the naming has to
        // look at the link itself to arrive at (3).
        QCOMPARE(ExportController::uniqueOutputPath(dir.path(), "Demo"), dir.filePath("Demo(3).mp4"));
    }

    void loadRules()
    {
        // The braces matter: with QString() in their place this line would declare a function, not
        // a controller.
        ExportController empty(QString{});
        QVERIFY(!empty.load());
        ExportController missing(m_dir.filePath("nothing.kwtp"));
        QVERIFY(!missing.load());
        auto controller = makeController();
        QCOMPARE(controller->exportFileSizeEstimate(), qint64(0));
        QCOMPARE(controller->defaultExportFileName(), QString());
        Spies spies(controller.get());
        controller->startExport();  // not loaded: nothing at all
        QCOMPARE(spies.ends(), 0);
        QSignalSpy nameChanged(controller.get(), &ExportController::defaultExportFileNameChanged);
        QVERIFY(controller->load());
        QCOMPARE(nameChanged.count(), 1);
        QCOMPARE(controller->defaultExportFileName(), QStringLiteral("Demo"));
        QSignalSpy estimate(controller.get(), &ExportController::exportFileSizeEstimateChanged);
        controller->setQuality(ExportController::Quality_High);
        controller->setQuality(ExportController::Quality_High);
        controller->setOutputPath(QStringLiteral("x"));
        QCOMPARE(estimate.count(), 2);
    }

    // One export into a folder that does not exist yet: progress ends at 100 once, one end.
    void exportRunsToTheEnd()
    {
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        const QString folder = m_dir.filePath("out/deeper");
        controller->setOutputPath(folder);
        controller->setOutputFileName(QStringLiteral("Demo"));
        controller->setExportParam(ExportController::FileFormat_MP4, ExportController::Original,
                                   ExportController::Fps_30, ExportController::Quality_Low);
        controller->startExport();
        // QTRY runs the event loop while it waits, which is what delivers signals queued by the
        // worker thread.
        QTRY_COMPARE_WITH_TIMEOUT(spies.ends(), 1, 60000);
        QCOMPARE(spies.finished.count(), 1);
        const QString path = spies.finished.first().first().toString();
        QCOMPARE(path, folder + "/Demo.mp4");
        int hundreds = 0;
        float last = -1;
        for (const QList<QVariant> &args : spies.progress) {
            const float p = args.first().toFloat();
            // Equal values may repeat but progress never falls; starting last at -1 lets a first
            // value of 0 through.
            QVERIFY(p >= last && p >= 0 && p <= 100);
            last = p;
            hundreds += p == 100.0f;
        }
        // The composer already reports 1.0 with its last frame, so the controller must not send
        // another 100 when the export finishes.
        QCOMPARE(hundreds, 1);
        QCOMPARE(last, 100.0f);
        QCOMPARE(MediaProbe::decodedVideoFrames(path), 120);
        // Once the worker is gone everything it sent is queued here: no second end among it.
        QTRY_VERIFY(!controller->isExporting());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(spies.ends(), 1);

        // The next export with the same name gets "(1)" and its own end.
        controller->startExport();
        QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 2, 60000);
        QCOMPARE(spies.finished.last().first().toString(), folder + "/Demo(1).mp4");
        QCOMPARE(spies.ends(), 2);
    }

    // The dialog offers the next export as soon as one has finished: asked for at once, while the
    // last worker is still winding down, it runs instead of being refused as "in progress".
    void exportAgainRightAfterTheLastFinished()
    {
        m_log.windDownMs = 300;
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        controller->setOutputPath(m_dir.filePath("again"));
        controller->setOutputFileName(QStringLiteral("Again"));
        bool startedAgain = false;
        QObject::connect(controller.get(), &ExportController::exportFinished, controller.get(), [&] {
            // exchange() returns the old value: false on the first finish, which starts the second
            // export, and true on the second, which starts nothing. Without it each finish would
            // start one more export.
            if (!std::exchange(startedAgain, true))
                controller->startExport();
        });
        controller->startExport();
        QTRY_COMPARE_WITH_TIMEOUT(spies.ends(), 2, 60000);
        QVERIFY2(spies.error.isEmpty(), qPrintable(spies.error.isEmpty() ? QString() : spies.error.first().first().toString()));
        QCOMPARE(spies.finished.count(), 2);
        QCOMPARE(spies.finished.last().first().toString(), m_dir.filePath("again/Again(1).mp4"));
    }

    // Original after a scaled export is the project's canvas again.
    void originalIsTheCanvasEveryTime()
    {
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        controller->setOutputPath(m_dir.filePath("sizes"));
        controller->setOutputFileName(QStringLiteral("Size"));
        controller->setResolution(ExportController::Res_720P);
        const qint64 scaledEstimate = controller->exportFileSizeEstimate();
        controller->startExport();
        QTRY_COMPARE_WITH_TIMEOUT(spies.ends(), 1, 60000);
        QCOMPARE(QSize(m_log.lastSettings.width, m_log.lastSettings.height), QSize(1280, 720));
        controller->setResolution(ExportController::Original);
        // 320x180 has far fewer pixels than 1280x720. The estimate falls only if Original goes
        // back to the canvas and not to the size of the last export.
        QVERIFY(controller->exportFileSizeEstimate() < scaledEstimate);
        controller->startExport();
        QTRY_COMPARE_WITH_TIMEOUT(spies.ends(), 2, 60000);
        QCOMPARE(QSize(m_log.lastSettings.width, m_log.lastSettings.height), QSize(320, 180));
        QCOMPARE(spies.finished.count(), 2);
    }

    // Cancel at about half way: one cancellation, no error, the file gone, close() joins.
    void cancelHalfWay()
    {
        m_log.frameDelayMs = 20;
        // Declared before the controller and so destroyed after it: the old handler returns only
        // when the controller is gone.
        CriticalLines critical;
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        controller->setOutputPath(m_dir.filePath("cancel"));
        controller->setOutputFileName(QStringLiteral("Cut"));
        // Progress comes every 30 frames, so frame 60 of 120 is the first to reach 50 and triggers
        // the cancel.
        connect(controller.get(), &ExportController::updateProgress, controller.get(), [&](float p) {
            if (p >= 50.0f)
                controller->cancelExport();
        });
        controller->startExport();
        // A second start while this one runs is refused at once, without waiting for it.
        QElapsedTimer timer;
        timer.start();
        controller->startExport();
        QVERIFY(timer.elapsed() < 1000);
        // Checked with no event loop in between, so the refusal has to be signalled from inside
        // startExport() itself.
        QCOMPARE(spies.error.count(), 1);
        QCOMPARE(spies.error.first().first().toString(), QStringLiteral("导出正在进行中"));
        QTRY_COMPARE_WITH_TIMEOUT(spies.cancelled.count(), 1, 60000);
        // Checked before close(), so the file must already be removed when exportCancelled
        // arrives.
        QVERIFY(!QFile::exists(m_dir.filePath("cancel/Cut.mp4")));
        controller->close();
        QVERIFY(!controller->isExporting());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(spies.cancelled.count(), 1);
        QCOMPARE(spies.finished.count(), 0);
        QCOMPARE(spies.error.count(), 1);  // only the refused start
        // A user's cancel must not be logged as critical anywhere along the way, from either
        // thread.
        QCOMPARE(critical.lines(), QStringList());
    }

    // A failure before any frame is reported once, as an error.
    void earlyFailureReportedOnce()
    {
        // The composer sends no signal in this case, so the one error expected here comes from the
        // controller, with the text of lastError().
        m_log.failEarly = true;
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        controller->setOutputPath(m_dir.filePath("fail"));
        controller->setOutputFileName(QStringLiteral("Bad"));
        controller->startExport();
        QTRY_COMPARE_WITH_TIMEOUT(spies.error.count(), 1, 30000);
        QCOMPARE(spies.error.first().first().toString(), QStringLiteral("没有可用的视频源"));
        QTRY_VERIFY(!controller->isExporting());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(spies.ends(), 1);
    }

    void fileNameStaysInItsFolder()
    {
        auto controller = makeController();
        QVERIFY(controller->load());
        Spies spies(controller.get());
        controller->setOutputPath(m_dir.filePath("names"));
        // Joined to the folder, this name would lead to escape.mp4 one level above "names". The
        // error is counted right after startExport(), so the name has to be refused before any
        // worker starts.
        controller->setOutputFileName(QStringLiteral("../escape"));
        controller->startExport();
        QCOMPARE(spies.error.count(), 1);
        QVERIFY(!controller->isExporting());
        QVERIFY(!QFile::exists(m_dir.filePath("escape.mp4")));
    }

    // Destroying the controller, or loading again, while an export runs stops and joins it.
    void destroyOrReloadDuringExport()
    {
        m_log.frameDelayMs = 20;
        {
            auto controller = makeController();
            QVERIFY(controller->load());
            controller->setOutputPath(m_dir.filePath("destroy"));
            controller->setOutputFileName(QStringLiteral("Gone"));
            controller->startExport();
            // Waits until frames are really being encoded; otherwise load() might come before
            // there is a run to stop.
            QTRY_VERIFY_WITH_TIMEOUT(m_log.composing.load(), 10000);
            QVERIFY(controller->load());
            QVERIFY(!controller->isExporting());
            controller->startExport();
            // The joined first run has set composing back to false, so a true here belongs to the
            // second run. The end of the block then destroys the controller in the middle of it.
            QTRY_VERIFY_WITH_TIMEOUT(m_log.composing.load(), 10000);
        }
        // Read at once, without waiting: the destructor must have ended the worker and freed its
        // composer by now. alive covers the whole test object, so a composer left over from an
        // earlier test would show here too.
        QVERIFY(!m_log.composing.load());
        QCOMPARE(m_log.alive.load(), 0);
    }
};

// Creates a QCoreApplication, so the tests need no display but still have the event loop that the
// queued signals depend on.
QTEST_GUILESS_MAIN(TestExportController)
#include "tst_export_controller.moc"
