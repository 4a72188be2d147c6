// The export dialog's cost: the same generated 1080p30 project exported by the export
// controller directly (the road of bench_export) and from the export dialog (options from the
// settings, the Export button's handler, its start delay, progress and result pages), each with
// a controller of its own. Prints both wall times, their ratio and the GUI thread's longest
// stall while each export runs, with the longest stall an idle program suffered at the same time
// (a thread that does nothing also waits to run on a busy machine), and the processor time of
// this program and of the X server during each export (what the dialog's window costs in work,
// which load on the machine changes less than wall time).
// The dialog waits 500 ms between its Export button and the start of the export, as the dialog
// is meant to; that wait is measured apart, and the ratio is taken both from the export's start
// and from the button.
//   bench_export_dialog [frames [rounds]]   (default 900: a 30 s project, 3 rounds)
// VELREC_STALL_TRACE=<ms> prints the GUI thread's stacks and scheduling during its stalls.
#include "COrvaneApplication.h"
#include "EditorQmlContext.h"
#include "NaroSettings.h"
#include "../common/GuiStall.h"
#include "../common/ProcessCpu.h"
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
#include <QResource>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

// When the dialog's start timer hands the export to the controller.
class StartMark : public QObject
{
    Q_OBJECT
public:
    QElapsedTimer clock;
    qint64 markedNs = -1;
public slots:
    void mark() { markedNs = clock.nsecsElapsed(); }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (IdlePeer::isPeerCall(argc, argv))
        return IdlePeer::runPeer(argc, argv, 5);
    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const int frames = argc > 1 ? std::max(30, atoi(argv[1])) : 900;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QFontDatabase::addApplicationFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
    // The pictures of the result page, which the editor registers at its start.
    if (!QResource::registerResource(QStringLiteral(VELREC_IMAGE_PACK))) {
        std::fprintf(stderr, "cannot register the image pack %s\n", VELREC_IMAGE_PACK);
        return 1;
    }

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

    // The direct road, as bench_export drives it: a freshly loaded project for each export, as
    // the dialog loads it at each opening (a composer that has exported once starts the next
    // export warm, which made the direct road's later rounds faster than any dialog round).
    ExportController direct(project.projectFile);
    const auto loadDirect = [&] {
        if (!direct.load())
            return false;
        direct.setExportParam(ExportController::FileFormat_MP4, ExportController::Res_1080P,
                              ExportController::Fps_30, ExportController::Quality_High);
        direct.setOutputPath(dir.path());
        direct.setOutputFileName(QStringLiteral("direct"));
        return true;
    };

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

    QObject *startTimer = dialog->findChild<QObject *>(QStringLiteral("exportStartTimer"));
    StartMark startMark;
    if (!startTimer || !QObject::connect(startTimer, SIGNAL(triggered()), &startMark, SLOT(mark()))) {
        std::fprintf(stderr, "the dialog's start timer was not found\n");
        return 1;
    }

    IdlePeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "the idle peer did not start\n");
        return 1;
    }
    const pid_t xServer = ProcessCpu::xServerPid();
    std::unique_ptr<StallTrace> trace(StallTrace::fromEnvironment());
    // One export with the GUI thread's and the idle peer's longest stalls around it.
    struct Run
    {
        double seconds = -1, stall = 0, peerStall = 0, cpu = 0, xCpu = 0;
        QMap<QString, double> lasting;  // threads alive before and after, by name
    };
    auto measured = [&](ExportController &controller, const char *name, const std::function<void()> &start) {
        Run run;
        GuiStallProbe stalls(5);
        const double cpu0 = ProcessCpu::own(), x0 = xServer ? ProcessCpu::ofProcess(xServer) : 0;
        const auto threads0 = ProcessCpu::threads();
        run.seconds = waitForExport(controller, [&] {
            peer.beginWindow();
            stalls.start();
            if (trace)
                trace->start();
            start();
        });
        run.stall = stalls.stop();
        run.cpu = ProcessCpu::own() - cpu0;
        run.xCpu = xServer ? ProcessCpu::ofProcess(xServer) - x0 : 0;
        run.lasting = ProcessCpu::threadTimeBetween(threads0, ProcessCpu::threads());
        run.peerStall = peer.endWindow();
        if (trace) {
            trace->stop();
            trace->report(name);
        }
        return run;
    };

    // The roads take turns; the least disturbed round of each counts on this shared machine.
    double directSeconds = 1e9, dialogSeconds = 1e9, dialogFromStart = 1e9;
    std::vector<double> directStalls, dialogStalls, peerStalls, delays, directCpu, dialogCpu, directX, dialogX;
    for (int round = 0; round < rounds; ++round) {
        if (!loadDirect())
            return 1;
        const Run directRun = measured(direct, "direct", [&] { direct.startExport(); });

        QMetaObject::invokeMethod(dialog.get(), "openDialog");
        // As a user sees it before clicking Export: the options page drawn, its opening finished.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        if (!QTest::qWaitFor([&] { return drawn.count() > 0 && popup->property("opened").toBool(); }, 30000)) {
            std::fprintf(stderr, "the dialog was not shown\n");
            return 1;
        }
        startMark.markedNs = -1;
        QSignalSpy framesDuringExport(window, &QQuickWindow::frameSwapped);
        const Run dialogRun = measured(viaDialog, "dialog", [&] {
            startMark.clock.start();
            QMetaObject::invokeMethod(dialog.get(), "doExport");
        });
        const int frameCount = int(framesDuringExport.count());
        if (directRun.seconds < 0 || dialogRun.seconds < 0 || startMark.markedNs < 0
            || dialog->property("exportStatus").toInt() != 3)
            return 1;
        // The result page as the user sees it, its picture included.
        QObject *icon = dialog->findChild<QObject *>(QStringLiteral("exportResultIcon"));
        if (!icon || !QTest::qWaitFor([&] { return icon->property("status").toInt() != 2; }, 10000)
            || icon->property("status").toInt() != 1)
            std::fprintf(stderr, "the result page's picture did not load\n");
        QMetaObject::invokeMethod(dialog.get(), "close");
        const double delay = startMark.markedNs / 1e9;
        std::printf("round %d: direct %.2f s (longest GUI stall %.1f ms, idle peer %.1f ms, processor %.2f s, "
                    "X server %.2f s), dialog %.2f s = start delay %.3f s + export %.2f s (longest GUI stall %.1f ms, "
                    "idle peer %.1f ms, processor %.2f s, X server %.2f s, %d frames drawn)\n",
                    round + 1, directRun.seconds, directRun.stall, directRun.peerStall, directRun.cpu, directRun.xCpu,
                    dialogRun.seconds, delay, dialogRun.seconds - delay, dialogRun.stall, dialogRun.peerStall,
                    dialogRun.cpu, dialogRun.xCpu, frameCount);
        // Where the dialog's extra processor time goes: the threads that outlive an export (the
        // GUI thread, the window's render thread and its rasterizer threads), by name.
        QStringList lasting;
        for (auto it = dialogRun.lasting.cbegin(); it != dialogRun.lasting.cend(); ++it) {
            const double direct = directRun.lasting.value(it.key());
            if (it.value() >= 0.05 || direct >= 0.05)
                lasting << QStringLiteral("%1 %2 s (direct %3 s)").arg(it.key()).arg(it.value(), 0, 'f', 2).arg(direct, 0, 'f', 2);
        }
        std::printf("round %d, lasting threads' processor time in the dialog: %s\n", round + 1,
                    qPrintable(lasting.join(QStringLiteral(", "))));
        std::fflush(stdout);
        directSeconds = std::min(directSeconds, directRun.seconds);
        dialogSeconds = std::min(dialogSeconds, dialogRun.seconds);
        dialogFromStart = std::min(dialogFromStart, dialogRun.seconds - delay);
        directStalls.push_back(directRun.stall);
        dialogStalls.push_back(dialogRun.stall);
        peerStalls.push_back(directRun.peerStall);
        peerStalls.push_back(dialogRun.peerStall);
        delays.push_back(delay);
        directCpu.push_back(directRun.cpu);
        dialogCpu.push_back(dialogRun.cpu);
        directX.push_back(directRun.xCpu);
        dialogX.push_back(dialogRun.xCpu);
    }

    std::printf("frames %d (1080p30, quality High), best of %d rounds\n", frames, rounds);
    std::printf("direct (bench_export road): %.2f s\n", directSeconds);
    std::printf("from the dialog: %.2f s from its Export button, %.2f s from the start of the export "
                "(its start delay, median %.3f s)\n",
                dialogSeconds, dialogFromStart, median(delays));
    std::printf("processor time, median: direct %.2f s + X server %.2f s, dialog %.2f s + X server %.2f s\n",
                median(directCpu), median(directX), median(dialogCpu), median(dialogX));
    std::printf("longest GUI thread stall: dialog best %.1f ms, median %.1f ms (goal < 50); direct without a window "
                "best %.1f ms, median %.1f ms; an idle program at the same time median %.1f ms\n",
                *std::min_element(dialogStalls.begin(), dialogStalls.end()), median(dialogStalls),
                *std::min_element(directStalls.begin(), directStalls.end()), median(directStalls), median(peerStalls));
    std::printf("ratio %.3f (dialog/direct wall time from the start of the export, goal <= 1.02; %.3f from the "
                "Export button, with the dialog's 500 ms start delay)\n",
                dialogFromStart / directSeconds, dialogSeconds / directSeconds);
    return 0;
}

#include "bench_export_dialog.moc"
