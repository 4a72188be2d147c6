// Time from a new QML engine to the first frame on screen for a page of themed primitives
// (500 NaroText, 100 MRectangle, 100 MText) and for the same page of plain Text and Rectangle
// items with literal values, alternating, median of 5 each. Run under scripts/test-env.sh.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

extern void qml_register_types_VelRecorderUtilsUI();

namespace {

constexpr int kRuns = 5;

const char kThemed[] = R"(
import QtQuick
import VelRecorderUtilsUI
Item {
    width: 1200; height: 800
    Repeater {
        model: 500
        NaroText { x: (index % 20) * 60; y: Math.floor(index / 20) * 16; width: 58; height: 16; text: "Label " + index }
    }
    Repeater {
        model: 100
        MRectangle {
            x: (index % 20) * 60; y: 420 + Math.floor(index / 20) * 30; width: 56; height: 26; radius: 8
            normalBgColor: "#F5F6F8"; hoverBgColor: "#1AA1BBFF"; normalBorderColor: "#1A000000"
        }
    }
    Repeater {
        model: 100
        MText {
            x: (index % 20) * 60; y: 580 + Math.floor(index / 20) * 30; width: 56; height: 26
            text: "Item " + index; normalColor: "#1A1A1A"; hoverColor: "#3B76FF"
            font.pixelSize: 13; font.family: "Inter"
        }
    }
}
)";

const char kPlain[] = R"(
import QtQuick
Item {
    width: 1200; height: 800
    Repeater {
        model: 500
        Text {
            x: (index % 20) * 60; y: Math.floor(index / 20) * 16; width: 58; height: 16; text: "Label " + index
            color: "#1A1A1A"; elide: Text.ElideRight; font.pixelSize: 13; font.family: "Inter"
            verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignLeft; textFormat: Text.PlainText
        }
    }
    Repeater {
        model: 100
        Rectangle {
            x: (index % 20) * 60; y: 420 + Math.floor(index / 20) * 30; width: 56; height: 26; radius: 8
            color: "#F5F6F8"; border.color: "#1A000000"; border.width: 1
        }
    }
    Repeater {
        model: 100
        Text {
            x: (index % 20) * 60; y: 580 + Math.floor(index / 20) * 30; width: 56; height: 26
            text: "Item " + index; color: "#1A1A1A"; font.pixelSize: 13; font.family: "Inter"
        }
    }
}
)";

struct Timing
{
    double createMs = -1; // new engine to the created page
    double frameMs = -1;  // new engine to the first swapped frame
};

Timing firstFrame(const QByteArray &qml)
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
    window.resize(1200, 800);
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString list(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 1);
    return parts.join(QStringLiteral(" "));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
    Q_UNUSED(registration);
    QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath()
                                      + QStringLiteral("/../Resources/iconfont.ttf"));
    for (const char *face : {"Bold", "Medium", "SemiBold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/VelRecorderUtilsUI/fonts/Inter-%1.ttf").arg(QLatin1String(face)));

    // One unmeasured run each: shader, glyph and file caches of the process warm up.
    if (firstFrame(kThemed).frameMs < 0 || firstFrame(kPlain).frameMs < 0)
        return 1;
    std::vector<double> themed, plain, themedCreate, plainCreate;
    for (int run = 0; run < kRuns; ++run) {
        for (auto [qml, frames, creates] : {std::tuple{kThemed, &themed, &themedCreate},
                                            std::tuple{kPlain, &plain, &plainCreate}}) {
            const Timing timing = firstFrame(qml);
            if (timing.frameMs < 0)
                return 1;
            frames->push_back(timing.frameMs);
            creates->push_back(timing.createMs);
        }
    }
    const double ours = median(themed);
    const double peer = median(plain);
    std::printf("themed page (500 NaroText, 100 MRectangle, 100 MText): median %.1f ms to the first frame (%s), "
                "%.1f ms to the created page\n", ours, qPrintable(list(themed)), median(themedCreate));
    std::printf("plain page (500 Text, 100 Rectangle, 100 Text, literal values): median %.1f ms to the first frame (%s), "
                "%.1f ms to the created page\n", peer, qPrintable(list(plain)), median(plainCreate));
    // Creation alone, without the window system's share of the first frame.
    std::printf("created page: ours/plain %.2f\n", median(themedCreate) / median(plainCreate));
    std::printf("ratio %.2f (ours/plain first-frame time)\n", ours / peer);
    return 0;
}
