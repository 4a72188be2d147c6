// The export dialog's cost: the same generated 1080p30 project exported by the export
// controller directly (the road of bench_export) and from the export dialog (options from the
// settings, the Export button's handler, its start delay, progress and result pages), each with
// a controller of its own. Prints both wall times, their ratio and the GUI thread's longest
// stall while each export runs (the direct road's shows what the loaded machine alone costs).
//   bench_export_dialog [frames [rounds]]   (default 900: 30 s, 2 rounds)
#include "COrvaneApplication.h"
#include "EditorQmlContext.h"
#include "NaroSettings.h"
#include "../common/StallTrace.h"
#include "ProgramSetup.h"
#include "ProjectFixture.h"
#include "editing/OrvaneEditor.h"
#include "export/ExportController.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Runs the controller's export to its end; the wall time in seconds, or -1 on failure.
double waitForExport(ExportController &controller, const std::function<void()> &start)
{
    QEventLoop loop;
    bool ok = false;
    const auto finished = QObject::connect(&controller, &ExportController::exportFinished, [&] {
        ok = true;
        loop.quit();
    });
    const auto failed = QObject::connect(&controller, &ExportController::exportError, [&](const QString &e) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(e));
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    start();
    loop.exec();
    const double seconds = timer.elapsed() / 1000.0;
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    return ok ? seconds : -1.0;
}

// The longest gap between ticks of a 5 ms timer on the GUI thread, less the period.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestStallMs() const { return std::max<qint64>(0, m_longest - 5000000) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const int frames = argc > 1 ? std::max(30, atoi(argv[1])) : 900;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 2;
    QFontDatabase::addApplicationFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));

    QTemporaryDir dir;
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = frames * 1000 / 30;
    options.screenSize = QSize(1920, 1080);
    options.camera = false;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(dir.filePath("p"), options);
    if (!project.ok) {
        std::fprintf(stderr, "project: %s\n", qPrintable(project.error));
        return 1;
    }

    // The direct road, as bench_export drives it.
    ExportController direct(project.projectFile);
    if (!direct.load())
        return 1;
    direct.setExportParam(ExportController::FileFormat_MP4, ExportController::Res_1080P, ExportController::Fps_30,
                          ExportController::Quality_High);
    direct.setOutputPath(dir.path());
    direct.setOutputFileName(QStringLiteral("direct"));

    // The dialog, with the same options from the settings.
    NaroSettings *settings = NaroSettings::instance();
    settings->setExportFormat(0);
    settings->setExportResolution(ExportController::Res_1080P);
    settings->setExportFrameRate(ExportController::Fps_30);
    settings->setExportQuality(ExportController::Quality_High);
    settings->setExportedDir(dir.path());
    OrvaneEditor editor;
    EditorQmlContext::registerSingletons(&editor, &app);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    engine.rootContext()->setContextProperty(QStringLiteral("gNaroSettings"), settings);
    ExportController viaDialog(project.projectFile);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/Export/ExportDialog.qml")));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        { { QStringLiteral("controller"), QVariant::fromValue<QObject *>(&viaDialog) },
          { QStringLiteral("width"), 1172 }, { QStringLiteral("height"), 698 } }));
    auto *window = qobject_cast<QQuickWindow *>(dialog.get());
    QObject *popup = dialog ? dialog->findChild<QObject *>(QStringLiteral("exportPopup")) : nullptr;
    if (!window || !popup) {
        std::fprintf(stderr, "dialog: %s\n", qPrintable(component.errorString()));
        return 1;
    }

    // The roads take turns; the least disturbed round of each counts on this shared machine.
    double directSeconds = 1e9, dialogSeconds = 1e9, directStall = 1e9, dialogStall = 1e9;
    std::unique_ptr<StallTrace> trace(StallTrace::fromEnvironment());
    for (int round = 0; round < rounds; ++round) {
        StallWatch directStalls;
        const double directRun = waitForExport(direct, [&] {
            directStalls.start();
            if (trace)
                trace->start();
            direct.startExport();
        });
        directStalls.stop();
        if (trace) {
            trace->stop();
            trace->report("direct");
        }

        QMetaObject::invokeMethod(dialog.get(), "openDialog");
        // As a user sees it before clicking Export: the options page drawn, its opening finished.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        if (!QTest::qWaitFor([&] { return drawn.count() > 0 && popup->property("opened").toBool(); }, 30000)) {
            std::fprintf(stderr, "the dialog was not shown\n");
            return 1;
        }
        StallWatch stalls;
        const double dialogRun = waitForExport(viaDialog, [&] {
            stalls.start();
            if (trace)
                trace->start();
            QMetaObject::invokeMethod(dialog.get(), "doExport");
        });
        stalls.stop();
        if (trace) {
            trace->stop();
            trace->report("dialog");
        }
        if (directRun < 0 || dialogRun < 0 || dialog->property("exportStatus").toInt() != 3)
            return 1;
        QMetaObject::invokeMethod(dialog.get(), "close");
        std::printf("round %d: direct %.2f s (longest GUI stall %.1f ms), dialog %.2f s (longest GUI stall %.1f ms)\n",
                    round + 1, directRun, directStalls.longestStallMs(), dialogRun, stalls.longestStallMs());
        directSeconds = std::min(directSeconds, directRun);
        dialogSeconds = std::min(dialogSeconds, dialogRun);
        directStall = std::min(directStall, directStalls.longestStallMs());
        dialogStall = std::min(dialogStall, stalls.longestStallMs());
    }

    std::printf("frames %d (1080p30, quality High), best of %d rounds\n", frames, rounds);
    std::printf("direct (bench_export road): %.2f s\n", directSeconds);
    std::printf("from the dialog (incl. its 500 ms start delay): %.2f s\n", dialogSeconds);
    std::printf("longest GUI thread stall: dialog %.1f ms (goal < 50), direct without a window %.1f ms\n",
                dialogStall, directStall);
    std::printf("ratio %.3f (dialog/direct wall time, goal <= 1.02)\n", dialogSeconds / directSeconds);
    return 0;
}
