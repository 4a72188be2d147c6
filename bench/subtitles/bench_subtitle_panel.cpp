// The editor's subtitle page while it generates subtitles for 60 s of espeak-ng speech with a
// synthetic model of whisper "tiny" dimensions: the GUI thread's longest stall (the largest gap
// between the ticks of a 4 ms timer, less the interval), against the same generation requested
// straight from C++ with no screen, in the same process, and against an idle program measured
// at the same time (on a busy machine a thread that does nothing also waits to run).
//
//   bench_subtitle_panel [--runs N] [--seconds S]   (the largest stall of N runs each, default 1;
//                                                    S seconds of speech, default 60)
// VELREC_STALL_TRACE=<ms> prints the GUI thread's stacks and scheduling during its stalls.
#include "COrvaneApplication.h"
#include "EditorQmlContext.h"
#include "NaroSettings.h"
#include "project/RecordMetadata.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/TranscriberLoader.h"
#include "undo/UndoManager.h"

#include "SubtitleBenchTools.h"
#include "../common/GuiStall.h"
#include "../common/StallTrace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QResource>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace SubtitleBench;

extern void qml_register_types_VelRecorderUtilsUI();

namespace {

constexpr int ProbeIntervalMs = 4;

// A run's longest stalls: the GUI thread's and the idle peer's over the same time, and the GUI
// thread's not counting its waits for a processor (with when it began and the page's changes).
struct Stalls
{
    double ours = -1;
    double peer = -1;
    double own = -1;
    QString where;
    double work = -1;
    QString workWhere;
};

// A project folder whose microphone recording is the benchmark's speech.
std::unique_ptr<RecordMetadata> makeProject(const QString &folder, const QString &microphone)
{
    auto metadata = std::make_unique<RecordMetadata>();
    metadata->sessionId = QStringLiteral("bench");
    metadata->projectFolder = folder;
    QDir().mkpath(metadata->assetPath());
    metadata->microphonePath = microphone;
    return metadata;
}

// The editor facade as the subtitle page reaches it: the project's generator, and seeks that
// go nowhere.
class PanelFacade : public QObject
{
    Q_OBJECT
public:
    explicit PanelFacade(SubtitleGenerator *generator) : m_generator(generator)
    {
        QJSEngine::setObjectOwnership(generator, QJSEngine::CppOwnership);
    }
    Q_INVOKABLE QObject *subtitleGenerator() const { return m_generator; }
    Q_INVOKABLE void seekToFrameByMs(qint64) {}

private:
    SubtitleGenerator *m_generator;
};

// The page in a window of its own, inside the names the right panel and main window give it.
const char HostQml[] = R"(
import QtQuick
Window {
    id: mainWindow
    width: 400; height: 760; visible: true
    property QtObject globalEditMetadata: QtObject {
        property bool showSubtitle: true
        property int subtitleFontSize: 24
    }
    property alias panel: loader.item
    Item { id: timelinePanel; property real currentPosition: 0 }
    QtObject {
        id: funcSetting
        function setShowSubtitle(v) {}
        function setSubtitleFontSize(v, isChanging) {}
    }
    Loader {
        id: loader
        x: 10; y: 10; width: 334
        Component.onCompleted: setSource("qrc:/qml/Subtitle/SubtitleSettingPanel.qml",
                                         { width: 334, settingPanelHeight: 720 })
    }
}
)";

// One generation requested straight from C++, the stall measured around it.
Stalls bareRun(const QString &folder, const QString &microphone, const QString &models, IdlePeer &idle,
               StallTrace *trace)
{
    const auto metadata = makeProject(folder, microphone);
    SubtitleGenerator generator(metadata.get());
    generator.setModelStoragePath(models);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&generator, &SubtitleGenerator::subtitleGenerationCompleted, &loop, [&] { ok = true; loop.quit(); });
    QObject::connect(&generator, &SubtitleGenerator::subtitleGenerationFailed, &loop, [&] { loop.quit(); });
    GuiStallProbe probe(ProbeIntervalMs);
    idle.beginWindow();
    probe.start();
    if (trace)
        trace->start();
    generator.doGenerate(QStringLiteral("english"), SubtitleGenerator::WhisperModel_Base,
                         SubtitleGenerator::AudioSource_Microphone);
    loop.exec();
    const double stall = probe.stop();
    const double peer = idle.endWindow();
    if (trace) {
        trace->stop();
        trace->report("no screen");
    }
    return ok ? Stalls{stall, peer, probe.longestOwnMs(), QString(), probe.longestWorkMs(), QString()} : Stalls{};
}

// One generation started from the page, the stall measured until the page shows the rows.
Stalls panelRun(QObject *host, IdlePeer &idle, StallTrace *trace)
{
    QObject *panel = host->property("panel").value<QObject *>();
    if (!panel)
        return {};
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(20);
    QElapsedTimer clock;
    QString pages;
    int lastPage = panel->property("pageState").toInt();
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const int page = panel->property("pageState").toInt();
        if (page != lastPage)
            pages += QStringLiteral(" %1 by %2 ms").arg(page).arg(clock.elapsed());
        lastPage = page;
        if (page == 5 || page == 2 || page == 4)
            loop.quit();
    });
    GuiStallProbe probe(ProbeIntervalMs);
    clock.start();
    idle.beginWindow();
    probe.start();
    if (trace)
        trace->start();
    watch.start();
    QMetaObject::invokeMethod(panel, "startGeneration");
    loop.exec();
    const double stall = probe.stop();
    const double peer = idle.endWindow();
    if (trace) {
        trace->stop();
        trace->report("page");
    }
    const QString where = QStringLiteral("on a processor %1 ms, at %2 ms; page%3")
                              .arg(probe.longestOwnCpuMs(), 0, 'f', 1)
                              .arg(probe.longestOwnAtMs(), 0, 'f', 0)
                              .arg(pages);
    const QString workWhere = QStringLiteral("at %1 ms").arg(probe.longestWorkAtMs(), 0, 'f', 0);
    return panel->property("pageState").toInt() == 5
        ? Stalls{stall, peer, probe.longestOwnMs(), where, probe.longestWorkMs(), workWhere}
        : Stalls{};
}

} // namespace

int main(int argc, char **argv)
{
    if (IdlePeer::isPeerCall(argc, argv))
        return IdlePeer::runPeer(argc, argv, ProbeIntervalMs);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
    Q_UNUSED(registration);
    QResource::registerResource(QStringLiteral(VELREC_IMAGE_PACK));
    int runs = 1, seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, atoi(argv[i + 1]));
        else if (QByteArray(argv[i]) == "--seconds")
            seconds = std::max(3, atoi(argv[i + 1]));
    }
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    QTemporaryDir dir;
    auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    std::printf("preparing: %d s of speech, tiny-shaped model\n", seconds);
    std::fflush(stdout);
    const QString models = path("models");
    QDir().mkpath(models);
    if (!measure(QStringLiteral("/usr/bin/python3"),
                 {VELREC_TEST_MODEL_TOOL, "--shape", "tiny", models + QStringLiteral("/ggml-base.bin")})
             .ok
        || !measure(QStringLiteral("/usr/bin/espeak-ng"),
                    {"-w", path("speech.wav"), "Recording the screen with sound, then turning the speech into "
                                               "subtitles. The editor shows every word in time with the picture."})
                .ok
        || !ffmpeg({"-stream_loop", "-1", "-i", path("speech.wav"), "-af", "apad", "-t", QString::number(seconds),
                    "-ar", "48000", "-ac", "1", "-c:a", "aac", path("microphone.m4a")}))
        return 1;
    if (!TranscriberLoader::instance()->load(QStringLiteral(REAL_PLUGIN_PATH))) {
        std::fprintf(stderr, "cannot load the plug-in\n");
        return 1;
    }

    const auto pageProject = makeProject(path("page-project"), path("microphone.m4a"));
    SubtitleGenerator pageGenerator(pageProject.get());
    PanelFacade facade(&pageGenerator);
    qmlRegisterSingletonInstance<QObject>("OrvaneEditor", 1, 0, "OrvaneEditor", &facade);
    qmlRegisterSingletonInstance<COrvaneApplication>("OrvaneEditor", 1, 0, "OrvaneEditorApp", &app);
    NaroSettings::instance()->setAiModelDir(models);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    const EditorQmlContext context{UndoManager::instance(), nullptr, QString(), NaroSettings::instance(), false};
    context.install(engine);
    QQmlComponent component(&engine);
    component.setData(HostQml, QUrl::fromLocalFile(path("host.qml")));
    std::unique_ptr<QObject> host(component.create());
    if (!host || !host->property("panel").value<QObject *>()) {
        std::fprintf(stderr, "the page did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The page's window shows its first frame before anything is measured: showing it blocks the
    // GUI thread until the render thread has drawn it (seconds on a busy machine), which earlier
    // runs counted as a stall of the generation without a screen.
    auto *window = qobject_cast<QQuickWindow *>(host.get());
    if (!window) {
        std::fprintf(stderr, "the page has no window\n");
        return 1;
    }
    {
        QEventLoop shown;
        QObject::connect(window, &QQuickWindow::frameSwapped, &shown, &QEventLoop::quit);
        QTimer::singleShot(120000, &shown, &QEventLoop::quit);
        shown.exec();
    }

    IdlePeer idle;
    if (!idle.start()) {
        std::fprintf(stderr, "the idle peer did not start\n");
        return 1;
    }
    std::unique_ptr<StallTrace> trace(StallTrace::fromEnvironment());
    double ours = 0, bareLongest = 0, peerLongest = 0, ownPage = 0, ownBare = 0;
    for (int run = 0; run < runs; ++run) {
        const Stalls bare = bareRun(path("bare-project") + QString::number(run), path("microphone.m4a"), models,
                                    idle, trace.get());
        const Stalls page = panelRun(host.get(), idle, trace.get());
        if (bare.ours < 0 || page.ours < 0) {
            std::fprintf(stderr, "a generation failed\n");
            return 1;
        }
        std::printf("run %d: page %.1f ms (idle program %.1f ms), no screen %.1f ms (idle program %.1f ms)\n",
                    run + 1, page.ours, page.peer, bare.ours, bare.peer);
        std::printf("run %d, not counting waits for a processor: page %.1f ms (%s), no screen %.1f ms\n", run + 1,
                    page.own, qPrintable(page.where), bare.own);
        std::printf("run %d, longest work in one go (processor time between two ticks): page %.1f ms (%s), "
                    "no screen %.1f ms\n",
                    run + 1, page.work, qPrintable(page.workWhere), bare.work);
        ownPage = std::max(ownPage, page.own);
        ownBare = std::max(ownBare, bare.own);
        std::fflush(stdout);
        bareLongest = std::max(bareLongest, bare.ours);
        ours = std::max(ours, page.ours);
        peerLongest = std::max({peerLongest, bare.peer, page.peer});
    }
    std::printf("longest GUI-thread stall during a %d s generation: page %.1f ms (goal < 50 ms), "
                "no screen %.1f ms, an idle program at the same time %.1f ms (largest of %d)\n",
                seconds, ours, bareLongest, peerLongest, runs);
    std::printf("not counting the GUI thread's waits for a processor: page %.1f ms, no screen %.1f ms\n", ownPage,
                ownBare);
    std::printf("ratio %.3f (page/no screen longest GUI-thread stall)\n", bareLongest > 0 ? ours / bareLongest : 0.0);
    return 0;
}

#include "bench_subtitle_panel.moc"
