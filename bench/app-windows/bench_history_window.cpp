// The history window on 500 generated projects (each with a thumbnail): time from creating the
// window to its first frame, and the frame times while the list is scrolled from top to bottom
// at a fixed speed, against a plain Qt Quick ListView of Image + Text delegates on the same
// history model in the same run, alternately, the order swapped every round. Run under
// scripts/test-env.sh; VELREC_BENCH_ROUNDS sets the rounds (default 5) for a busy machine.
#include "QmlFirstFrame.h"

#include "history/HistoryEntry.h"
#include "history/HistoryListModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int kProjects = 500;
constexpr int kDefaultRounds = 5;

// Project files with thumbnails, and the history file naming them.
bool generateProjects(const QString &root)
{
    QJsonArray history;
    for (int i = 0; i < kProjects; ++i) {
        const QString session = QStringLiteral("session%1").arg(i);
        const QDir folder(root + QStringLiteral("/p%1").arg(i));
        const QString assets = folder.filePath(QStringLiteral("assets/") + session);
        QDir().mkpath(assets);
        QImage thumbnail(640, 360, QImage::Format_RGB32);
        thumbnail.fill(QColor::fromHsv(i * 7 % 360, 140, 210));
        const QString thumbnailPath = assets + QStringLiteral("/thumbnail.jpg");
        if (!thumbnail.save(thumbnailPath, "JPG", 85))
            return false;
        const QString projectPath = folder.filePath(session + QStringLiteral(".kwtp"));
        QFile project(projectPath);
        if (!project.open(QIODevice::WriteOnly))
            return false;
        project.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                {QStringLiteral("sessionId"), session},
                                                {QStringLiteral("projectName"), QStringLiteral("Recording %1").arg(i)},
                                                {QStringLiteral("thumbnailPath"), thumbnailPath}})
                          .toJson());
        HistoryEntry entry;
        entry.filePath = projectPath;
        entry.projectName = QStringLiteral("Recording %1").arg(i);
        history.append(entry.toJson());
    }
    QFile file(root + QStringLiteral("/history.json"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(history).toJson()) > 0;
}

const QByteArray kOurs = R"(
import QtQuick
import VelRecorderUtilsUI
HistoryProjectWindow {
    historyListModel: benchHistory
    checkProjectResourcesExist: path => true
}
)";

const QByteArray kPlain = R"(
import QtQuick
Window {
    width: 716
    height: 485
    ListView {
        objectName: "historyList"
        anchors.fill: parent
        anchors.topMargin: 92
        anchors.leftMargin: 20
        anchors.bottomMargin: 20
        spacing: 10
        clip: true
        model: benchHistory
        delegate: Row {
            required property string projectName
            required property string thumbnailPath
            height: 80
            spacing: 12
            Image {
                width: 100
                height: 60
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(200, 120)
                source: thumbnailPath !== "" ? "file://" + thumbnailPath : ""
            }
            Text { text: projectName; font.pixelSize: 14 }
        }
    }
}
)";

struct Run
{
    double firstFrameMs = -1;
    double scrollP95Ms = -1;
};

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::ceil(values.size() * 0.95)) - 1)];
}

// Shows the window, waits for its first frame, then scrolls 40 px per frame to the end.
Run measure(QQmlEngine &engine, const QByteArray &qml)
{
    Run run;
    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench/history.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return run;
    }
    QEventLoop loop;
    auto first = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
    window->show();
    if (loop.exec() != 0) {
        std::fprintf(stderr, "no first frame\n");
        return run;
    }
    run.firstFrameMs = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(first);

    auto *list = window->findChild<QQuickItem *>(QStringLiteral("historyList"));
    if (!list) {
        std::fprintf(stderr, "no list in the window\n");
        return run;
    }
    std::vector<double> frames;
    QElapsedTimer frameTimer;
    frameTimer.start();
    // A loop of its own: a quit of the first frame's, still queued, must not end this one.
    QEventLoop scrolling;
    QTimer::singleShot(120000, &scrolling, [&scrolling] { scrolling.exit(1); });
    auto scroll = QObject::connect(window, &QQuickWindow::frameSwapped, &scrolling, [&] {
        frames.push_back(frameTimer.nsecsElapsed() / 1e6);
        frameTimer.restart();
        const double contentY = list->property("contentY").toDouble();
        const double end = list->property("contentHeight").toDouble() - list->property("height").toDouble();
        // The list takes its size with the window's first resize; until then there is no end.
        if ((end > 0 && contentY >= end) || frames.size() > 3000) {
            scrolling.quit();
            return;
        }
        list->setProperty("contentY", std::min(end, contentY + 40));
    });
    list->setProperty("contentY", 1.0);
    window->requestUpdate();
    scrolling.exec();
    QObject::disconnect(scroll);
    if (frames.size() < 10) {
        std::fprintf(stderr, "the list did not scroll\n");
        return run;
    }
    frames.erase(frames.begin());
    run.scrollP95Ms = percentile95(frames);
    window->close();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    bench::registerLibraryFonts();
    QTemporaryDir root;
    if (!root.isValid() || !generateProjects(root.path())) {
        std::fprintf(stderr, "cannot generate the projects\n");
        return 1;
    }
    HistoryListModel history;
    history.setStoragePath(root.path());
    if (history.count() != kProjects) {
        std::fprintf(stderr, "the history holds %d projects, not %d\n", history.count(), kProjects);
        return 1;
    }
    QQmlEngine engine;
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("benchHistory"), &history);

    // One unmeasured run of each warms the caches of the process.
    measure(engine, kOurs);
    measure(engine, kPlain);
    const int rounds = qEnvironmentVariableIntValue("VELREC_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("VELREC_BENCH_ROUNDS")
                           : kDefaultRounds;
    std::vector<double> oursFirst, plainFirst, oursScroll, plainScroll;
    for (int i = 0; i < rounds; ++i) {
        // Either one first in turn: a load that grows or falls during a round weighs on both.
        Run ours, plain;
        if (i % 2 == 0) {
            ours = measure(engine, kOurs);
            plain = measure(engine, kPlain);
        } else {
            plain = measure(engine, kPlain);
            ours = measure(engine, kOurs);
        }
        if (ours.scrollP95Ms < 0 || plain.scrollP95Ms < 0) {
            std::fprintf(stderr, "a window failed to show or scroll\n");
            return 1;
        }
        oursFirst.push_back(ours.firstFrameMs);
        plainFirst.push_back(plain.firstFrameMs);
        oursScroll.push_back(ours.scrollP95Ms);
        plainScroll.push_back(plain.scrollP95Ms);
    }
    const double firstRatio = bench::median(oursFirst) / bench::median(plainFirst);
    const double scrollRatio = bench::median(oursScroll) / bench::median(plainScroll);
    std::printf("history window: first frame median %.1f ms (%s), scroll frame p95 median %.1f ms (%s)\n",
                bench::median(oursFirst), qPrintable(bench::list(oursFirst)), bench::median(oursScroll),
                qPrintable(bench::list(oursScroll)));
    std::printf("plain ListView: first frame median %.1f ms (%s), scroll frame p95 median %.1f ms (%s)\n",
                bench::median(plainFirst), qPrintable(bench::list(plainFirst)), bench::median(plainScroll),
                qPrintable(bench::list(plainScroll)));
    std::printf("first frame ratio %.2f, scroll p95 ratio %.2f\n", firstRatio, scrollRatio);
    std::printf("ratio %.2f (ours/plain, the larger of first frame and scroll p95)\n",
                std::max(firstRatio, scrollRatio));
    return 0;
}
