// A scripted two-second drag of the padding slider on a 1080p project, against the same
// number of padding writes made from C++ at the same pace, in the same window and run. Both
// count the composed preview frames the window shows from the first change to the frame that
// shows the last one, and the time from the last change to that frame. Each road starts on a
// quiet preview, and the roads take turns in both orders. Last line: frames shown per second,
// C++ road / ours.
#include "EditorQmlContext.h"
#include "InfoEvent.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "ProjectFixture.h"
#include "editing/OrvaneEditor.h"
#include "frames/FrameData.h"
#include "undo/UndoManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <functional>

namespace {

const char *kScene = R"(
import QtQuick
import QtQuick.Layouts
import Toou2D 1.0
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "qrc:/qml/RightPanel"

Window {
    id: mainWindow
    width: 1400
    height: 860
    visible: true
    color: NaroTheme.backgroundColor
    property alias globalEditMetadata: globalEditMetadata
    function pauseVideoForDialog() {}
    T2DWorld { appStartupTheme: "Dark"; appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"] }
    EditMetadata { id: globalEditMetadata }
    Item { id: timelinePanel }
    RowLayout {
        id: mainiLayout
        anchors.fill: parent
        anchors.margins: 10
        PreviewOutput {
            Layout.fillWidth: true
            Layout.fillHeight: true
            orvaneEditor: OrvaneEditor
            outputType: PreviewOutput.OutputType_Playback
            fillMode: PreviewOutput.PreserveAspectFit
        }
        Loader {
            id: panel
            Layout.preferredWidth: 360
            Layout.fillHeight: true
            active: false
            sourceComponent: RightPanel {}
        }
    }
    Component.onCompleted: {
        globalEditMetadata.init(OrvaneEditor)
        panel.active = true
    }
}
)";

struct Run
{
    int changes = 0;
    int framesShown = 0;
    double seconds = 0;
    double lastChangeToFrameMs = -1;
    double fps() const { return seconds > 0 ? framesShown / seconds : 0; }
};

// Counts the swaps that show a newly composed frame while `step` runs every 16 ms (until it
// answers false) and until the frame of the last change, made by `finish`, is shown: the span
// measured ends there, so the frames still arriving for the earlier changes count on both
// sides of the division.
Run measure(QQuickWindow *window, OrvaneEditor *editor, const std::function<bool(int, qint64)> &step,
            const std::function<void()> &finish)
{
    Run run;
    bool fresh = false;
    QElapsedTimer clock;
    qint64 lastChange = -1;
    bool lastComposed = false;
    auto composed = QObject::connect(editor, &OrvaneEditor::updateFrame, window, [&] {
        fresh = true;
        if (lastChange >= 0)
            lastComposed = true;
    });
    auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!fresh || run.lastChangeToFrameMs >= 0)
            return;
        fresh = false;
        ++run.framesShown;
        if (lastComposed) {
            const double nowMs = (clock.nsecsElapsed() / 1000) / 1000.0;
            run.lastChangeToFrameMs = nowMs - lastChange;
            run.seconds = nowMs / 1000.0;
        }
    });

    QTimer pace;
    pace.setInterval(16);
    QEventLoop loop;
    clock.start();
    QObject::connect(&pace, &QTimer::timeout, &loop, [&] {
        if (!step(run.changes, clock.elapsed())) {
            pace.stop();
            // Set first: the preview may compose the change before the call returns.
            lastChange = clock.elapsed();
            finish();
            loop.quit();
            return;
        }
        ++run.changes;
    });
    pace.start();
    loop.exec();
    // The frame of the last change, or give up after 5 s.
    if (!QTest::qWaitFor([&] { return run.lastChangeToFrameMs >= 0; }, 5000)) {
        std::fprintf(stderr, "no frame showed the last change within 5 s\n");
        run.seconds = clock.elapsed() / 1000.0;
    }
    QObject::disconnect(composed);
    QObject::disconnect(swapped);
    return run;
}

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The padding of a sweep 0 -> 35 -> 0 at step `i`.
int sweep(int i)
{
    const int phase = i % 70;
    return phase < 35 ? phase : 70 - phase;
}

// Until the preview has composed everything asked of it: no new frame for 300 ms.
void settle(OrvaneEditor *editor)
{
    QSignalSpy frames(editor, &OrvaneEditor::updateFrame);
    do {
        frames.clear();
        QTest::qWait(300);
    } while (!frames.isEmpty());
}

void print(const char *name, const Run &run)
{
    std::printf("%-6s %4d changes, %4d composed frames shown in %.2f s = %6.2f fps, last change to its frame %.1f ms\n",
                name, run.changes, run.framesShown, run.seconds, run.fps(), run.lastChangeToFrameMs);
}

} // namespace

int main(int argc, char *argv[])
{
    ProgramSetup::prepareGraphics();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));

    QTemporaryDir dir;
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = 2000;
    options.screenSize = QSize(1920, 1080);
    options.camera = false;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(dir.filePath("project"), options);
    if (!project.ok) {
        std::fprintf(stderr, "project: %s\n", qPrintable(project.error));
        return 1;
    }
    OrvaneEditor editor;
    if (!editor.openProject(project.projectFile)) {
        std::fprintf(stderr, "the project did not open\n");
        return 1;
    }
    EditorQmlContext::registerSingletons(&editor, nullptr);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    const EditorQmlContext context { UndoManager::instance(), nullptr, project.projectFile, NaroSettings::instance(),
                                     false };
    context.install(engine);
    EditorQmlContext::setProjectOpened(engine, true);
    engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    engine.loadData(kScene, QUrl::fromLocalFile(dir.filePath(QStringLiteral("PanelDrag.qml"))));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the scene did not load\n");
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QObject *metadata = window->property("globalEditMetadata").value<QObject *>();
    QQuickItem *slider = nullptr;
    if (!QTest::qWaitFor([&] { return (slider = findItem(window->contentItem(), "paddingSlider")); }, 10000)
        || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "no padding slider\n");
        return 1;
    }
    // Warm up: the first picture of the project.
    QSignalSpy first(&editor, &OrvaneEditor::updateFrame);
    metadata->setProperty("padding", 0);
    first.wait(20000);
    QTest::qWait(500);

    // The two roads take turns, in both orders, so a busy moment of the machine and whatever
    // the first road leaves behind fall on both; the figures are the sums over the rounds.
    auto *handle = slider->property("handle").value<QQuickItem *>();
    const auto dragOurs = [&] {
        // Ours: the mouse drags the slider's handle across its track and back.
        metadata->setProperty("padding", 0);
        settle(&editor);
        const QPointF handleCentre = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
        const double trackWidth = slider->width() - handle->width();
        const double y = handleCentre.y();
        const double x0 = handleCentre.x();
        QTest::mousePress(window, Qt::LeftButton, {}, handleCentre.toPoint());
        return measure(window, &editor,
            [&](int i, qint64 elapsedMs) {
                if (elapsedMs >= 2000)
                    return false;
                QTest::mouseMove(window, QPoint(int(x0 + trackWidth * sweep(i + 1) / 35.0), int(y)));
                return true;
            },
            [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(int(x0 + trackWidth * 17 / 35.0), int(y))); });
    };
    // The C++ road: `changes` writes at the same pace, no panel involved.
    const auto writeDirect = [&](int changes) {
        metadata->setProperty("padding", 0);
        settle(&editor);
        return measure(window, &editor,
            [&](int i, qint64) {
                if (i >= changes)
                    return false;
                metadata->setProperty("padding", sweep(i + 1));
                return true;
            },
            [&] { metadata->setProperty("padding", 17); });
    };
    Run ours, direct;
    int lastChanges = 120;
    for (int round = 0; round < 6; ++round) {
        Run mine, plain;
        if (round % 2 == 0) {
            mine = dragOurs();
            plain = writeDirect(mine.changes);
        } else {
            // The C++ road first, as many writes as the previous drag made.
            plain = writeDirect(lastChanges);
            mine = dragOurs();
        }
        lastChanges = mine.changes;
        print("ours", mine);
        print("c++", plain);
        for (auto [sum, one] : { std::pair<Run *, const Run *>(&ours, &mine), { &direct, &plain } }) {
            sum->changes += one->changes;
            sum->framesShown += one->framesShown;
            sum->seconds += one->seconds;
            sum->lastChangeToFrameMs = std::max(sum->lastChangeToFrameMs, one->lastChangeToFrameMs);
        }
    }
    std::printf("over all rounds (last change to its frame: the slowest round)\n");
    print("ours", ours);
    print("c++", direct);
    editor.closeProject();
    const double ratio = ours.fps() > 0 ? direct.fps() / ours.fps() : 0;
    std::printf("ratio %.2f (frames shown per second, C++ road / ours)\n", ratio);
    return 0;
}
