// Time from a new QML engine to the first frame on screen of one QML page, for the start-up
// benchmarks of the component library. Run under scripts/test-env.sh.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

extern void qml_register_types_VelRecorderUtilsUI();

namespace bench {

struct Timing
{
    double createMs = -1; // new engine to the created page
    double frameMs = -1;  // new engine to the first swapped frame
};

// The fonts the programs register at start-up, and the component library linked in.
inline void registerLibraryFonts()
{
    volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
    Q_UNUSED(registration);
    QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath()
                                      + QStringLiteral("/../Resources/iconfont.ttf"));
    for (const char *face : {"Bold", "Medium", "SemiBold"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/VelRecorderUtilsUI/fonts/Inter-%1.ttf").arg(QLatin1String(face)));
}

inline Timing firstFrame(const QByteArray &qml, QSize size = {1200, 800})
{
    Timing timing;
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));
    QQmlComponent component(engine.get());
    component.setData(qml, QUrl(QStringLiteral("file:///bench/page.qml")));
    std::unique_ptr<QObject> page(component.create());
    auto *item = qobject_cast<QQuickItem *>(page.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return timing;
    }
    timing.createMs = timer.nsecsElapsed() / 1e6;
    QQuickWindow window;
    window.resize(size);
    item->setParentItem(window.contentItem());
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    window.show();
    if (loop.exec() == 0)
        timing.frameMs = timer.nsecsElapsed() / 1e6;
    item->setParentItem(nullptr);
    page.reset();
    return timing;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline QString list(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 1);
    return parts.join(QStringLiteral(" "));
}

// One unmeasured run of each page (shader, glyph and file caches of the process warm up), then
// `runs` alternating runs of ours and the peer. False when a page fails to load or show.
struct Comparison
{
    std::vector<double> ours, peer, oursCreate, peerCreate;
};

inline bool compare(const QByteArray &ours, const QByteArray &peer, int runs, Comparison &out)
{
    if (firstFrame(ours).frameMs < 0 || firstFrame(peer).frameMs < 0)
        return false;
    for (int run = 0; run < runs; ++run) {
        const Timing a = firstFrame(ours);
        const Timing b = firstFrame(peer);
        if (a.frameMs < 0 || b.frameMs < 0)
            return false;
        out.ours.push_back(a.frameMs);
        out.oursCreate.push_back(a.createMs);
        out.peer.push_back(b.frameMs);
        out.peerCreate.push_back(b.createMs);
    }
    return true;
}

// Runs the comparison and prints one line per page; returns ours/peer of the first-frame
// medians, or -1 when a page fails to load or show.
inline double compareAndReport(const QByteArray &ours, const char *oursLabel, const QByteArray &peer,
                               const char *peerLabel, int runs, Comparison &out)
{
    if (!compare(ours, peer, runs, out))
        return -1;
    const auto report = [](const char *label, const std::vector<double> &frames,
                           const std::vector<double> &creates) {
        std::printf("%s: median %.1f ms to the first frame (%s), %.1f ms to the created page\n", label,
                    median(frames), qPrintable(list(frames)), median(creates));
    };
    report(oursLabel, out.ours, out.oursCreate);
    report(peerLabel, out.peer, out.peerCreate);
    return median(out.ours) / median(out.peer);
}

} // namespace bench
