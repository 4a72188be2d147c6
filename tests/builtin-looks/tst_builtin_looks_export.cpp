// A real recording with the built-in looks: the recorder's background list gives the project
// its default wallpaper, and the export draws that wallpaper around the screen and the system
// cursor set's arrow where the pointer was. Runs on an X server of its own.
#include "AnimatedWindow.h"
#include "RecordRig.h"
#include "LooksTestSupport.h"

#include "FfmpegTool.h"
#include "audio/AudioManager.h"
#include "common/BuiltinBackgrounds.h"
#include "composition/ComposeConfig.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/BackgroundListModel.h"
#include "export/ExportController.h"
#include "frames/CpuFrameData.h"
#include "history/HistoryListModel.h"
#include "layers/LayerManager.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "recording/ZoomEventTracker.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

const QColor kScreenColour(40, 90, 70);

// A full-screen window of one colour; a small square in its corner changes every frame, so
// the capture keeps sending pictures.
void paintQuietScreen(QPainter &painter, const QSize &size, int step)
{
    painter.fillRect(QRect(QPoint(), size), kScreenColour);
    painter.fillRect(QRect(size.width() - 60, size.height() - 60, 40, 40), QColor::fromHsv((step * 7) % 360, 200, 230));
}

bool movePointer(int x, int y)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Mean channel difference between `frame` at `at` and `patch`.
double patchDifference(const QImage &frame, const QImage &patch, QPoint at)
{
    double sum = 0;
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            sum += channelDiff(frame.pixel(at.x() + x, at.y() + y), patch.pixel(x, y));
    return sum / (patch.width() * patch.height());
}

} // namespace

class TestBuiltinLooksExport : public QObject
{
    Q_OBJECT

private slots:
    void recordedProjectExportsWithWallpaperAndCursor()
    {
        QTemporaryDir folder;
        AnimatedWindow screen(paintQuietScreen);
        screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QRect region(100, 100, 800, 600);
        const QPoint pointer(500, 400); // the middle of the region
        QVERIFY(movePointer(pointer.x(), pointer.y()));

        // The recorder's pieces, wired as the engine wires them.
        BackgroundListModel backgrounds;
        QCOMPARE(backgrounds.addBuiltinBackgrounds(), 34);
        LayerManager layers;
        layers.setRecordFps(30);
        layers.setBackgroundListModel(&backgrounds);
        ZoomEventTracker tracker;
        tracker.initialize();
        tracker.startTracking();
        AudioOutputDeviceListModel outputs;
        AudioManager audio;
        QVERIFY(audio.initAudioCapture());
        audio.setAudioOutputDeviceListModel(&outputs);
        HistoryListModel history;
        history.setStoragePath(folder.filePath(QStringLiteral("history")));
        RecordController controller;
        wireRecordController(controller, layers, tracker, history, &audio, folder.filePath(QStringLiteral("Recordings")));

        QVERIFY(layers.addScreenRegionLayer(0, region.x(), region.y(), region.width(), region.height(), QString(),
                                            QString(), QJSValue(), QJSValue()));
        QVERIFY(controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
        QSignalSpy finished(controller.recordSession(), &RecordSession::sessionFinished);
        QElapsedTimer guard;
        guard.start();
        while (controller.currentTimestamp() < 2500 && guard.elapsed() < 20000)
            QTest::qWait(10);
        QJSEngine engine;
        const QJSValue onSuccess = engine.evaluate(QStringLiteral("var path; (function(p) { path = p; })"));
        controller.stopRecord(onSuccess, QJSValue());
        QTRY_VERIFY_WITH_TIMEOUT(engine.globalObject().property(QStringLiteral("path")).isString(), 60000);
        QCOMPARE(finished.count(), 1);
        const QString projectPath = engine.globalObject().property(QStringLiteral("path")).toString();

        // The project took the list's first wallpaper.
        RecordMetadata project;
        QVERIFY(project.load(projectPath));
        QCOMPARE(project.background.type, int(BackgroundSettings::BuiltInImage));
        QCOMPARE(project.background.builtInImageId, BuiltinBackgrounds::idForFileName(QStringLiteral("1.jpg")));
        QCOMPARE(project.cursorStyleId, QStringLiteral("000"));
        QVERIFY(!project.mouseTrackPaths.isEmpty());
        // The screen fills a canvas of its own size; a padding (the editor's slider) shows the
        // wallpaper around it.
        project.canvasPadding = 10;
        QVERIFY(project.save());

        // Exported with the export dialog's default settings.
        ExportController exporter(projectPath);
        QVERIFY(exporter.load());
        QSignalSpy exported(&exporter, &ExportController::exportFinished);
        QSignalSpy failed(&exporter, &ExportController::exportError);
        exporter.setOutputPath(folder.filePath(QStringLiteral("out")));
        exporter.setOutputFileName(QStringLiteral("looks"));
        exporter.setExportParam(ExportController::FileFormat_MP4, ExportController::Original, ExportController::Fps_60,
                                ExportController::Quality_High);
        exporter.startExport();
        QTRY_VERIFY_WITH_TIMEOUT(!exported.isEmpty() || !failed.isEmpty(), 240000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        const QString video = exported.first().first().toString();

        const QString still = folder.filePath(QStringLiteral("frame.png"));
        QString error;
        QVERIFY2(VelRecTest::runFfmpeg({QStringLiteral("-ss"), QStringLiteral("1.5"), QStringLiteral("-i"), video,
                                        QStringLiteral("-frames:v"), QStringLiteral("1"), still}, &error),
                 qPrintable(error));
        const QImage frame = QImage(still).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(frame.size(), region.size());
        QVERIFY(LooksTest::writeReviewPicture(frame, QStringLiteral("exported-frame.png")));

        // The padding shows the wallpaper, stretched over the canvas.
        const QImage wallpaper = QImage(LooksTest::backgroundFolder() + QStringLiteral("/1.jpg"))
                                     .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
        const QList<QPoint> paddingPoints = {{10, 10}, {400, 12}, {790, 10}, {12, 300}, {788, 300}, {10, 590}, {400, 588}, {790, 590}};
        for (const QPoint &p : paddingPoints)
            QVERIFY2(channelDiff(frame.pixel(p), wallpaper.pixel(p)) <= 16,
                     qPrintable(QStringLiteral("(%1, %2) is not the wallpaper").arg(p.x()).arg(p.y())));
        QVERIFY(channelDiff(frame.pixel(200, 200), kScreenColour.rgb()) <= 12); // the screen inside

        // The arrow's tip sits where the pointer was: the middle of the screen layer. Its size
        // follows the drawing rule: a 1920-wide track shown 720 wide counts as half size.
        const QPoint tip = QPoint(frame.width() / 2, frame.height() / 2);
        const double height = std::clamp(project.cursorScale, 1.0f, 8.0f) * 0.5 * 20.0 * ComposeConfig().cursorScale * 1.2;
        const QImage arrow(LooksTest::cursorFolder(QStringLiteral("000")) + QStringLiteral("/Arrow.png"));
        QImage patch(QSize(int(std::lround(arrow.width() * height / arrow.height())), int(std::lround(height))),
                     QImage::Format_RGB32);
        patch.fill(kScreenColour);
        {
            QPainter painter(&patch);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(), patch.size()), arrow);
        }
        // Best match within a few pixels around the expected tip.
        double best = 1e9;
        QPoint bestAt;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const double d = patchDifference(frame, patch, tip + QPoint(dx, dy));
                if (d < best) {
                    best = d;
                    bestAt = QPoint(dx, dy);
                }
            }
        QImage background(patch.size(), QImage::Format_RGB32);
        background.fill(kScreenColour);
        const double plain = patchDifference(frame, background, tip);
        QVERIFY2(bestAt.manhattanLength() <= 3 && best < 14 && plain > 3 * best,
                 qPrintable(QStringLiteral("best match %1 at (%2, %3); without cursor %4")
                                .arg(best).arg(bestAt.x()).arg(bestAt.y()).arg(plain)));
    }
};

QTEST_MAIN(TestBuiltinLooksExport)
#include "tst_builtin_looks_export.moc"
