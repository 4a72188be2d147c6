// Time from show() to the first swapped frame of a window menu with 12 rows and of a message
// box, against a Qt Quick Controls (Basic) Menu with the same rows and a Dialog with the same
// texts, each in a window of the same size. Every object is made fresh before its run and not
// timed; ours and Qt's alternate, median of 30 each. Run under scripts/test-env.sh.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "QmlFirstFrame.h"

namespace {

constexpr int kRuns = 30;

const char *kOurMenu = R"(
import QtQuick
import VelRecorderUtilsUI
NaroWindowMenu {
    autoClose: false
    Repeater {
        model: 12
        NaroMenuItem { text: "Camera device " + index; checked: index === 0 }
    }
    function present() { x = 200; y = 150; show() }
}
)";

const char *kQtMenu = R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    flags: Qt.WindowStaysOnTopHint | Qt.FramelessWindowHint
    width: menu.implicitWidth; height: menu.implicitHeight
    color: "transparent"
    Menu {
        id: menu
        Repeater {
            model: 12
            MenuItem { text: "Camera device " + index; checkable: true; checked: index === 0 }
        }
    }
    function present() { x = 200; y = 150; show(); menu.open() }
}
)";

const char *kOurBox = R"(
import QtQuick
import VelRecorderUtilsUI
NaroMessageBox {
    messageText: "Delete this recording?"
    subMessageText: "The video and its project are removed from the disk."
    function present() { x = 200; y = 150; open() }
}
)";

const char *kQtBox = R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    flags: Qt.Window | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 476; height: 200
    Dialog {
        id: dialog
        anchors.centerIn: parent
        width: 460
        standardButtons: Dialog.Yes | Dialog.No
        Column {
            width: parent.width
            Label { width: parent.width; text: "Delete this recording?"; horizontalAlignment: Text.AlignHCenter }
            Label { width: parent.width; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter
                    text: "The video and its project are removed from the disk." }
        }
    }
    function present() { x = 200; y = 150; show(); dialog.open() }
}
)";

// Milliseconds from present() to the first swapped frame; -1 on failure.
double openOnce(QQmlEngine &engine, const char *qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench/window.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(window, "present");
    const bool shown = loop.exec() == 0;
    const double ms = timer.nsecsElapsed() / 1e6;
    window->hide();
    object.reset();
    QCoreApplication::processEvents();
    return shown ? ms : -1;
}

// Alternating runs after one unmeasured run each; returns ours/Qt of the medians, -1 on failure.
bool compareOpen(QQmlEngine &engine, const char *ours, const char *qt, const char *label,
                 double &oursMedian, double &qtMedian)
{
    if (openOnce(engine, ours) < 0 || openOnce(engine, qt) < 0)
        return false;
    std::vector<double> a, b;
    for (int run = 0; run < kRuns; ++run) {
        const double x = openOnce(engine, ours);
        const double y = openOnce(engine, qt);
        if (x < 0 || y < 0)
            return false;
        a.push_back(x);
        b.push_back(y);
    }
    oursMedian = bench::median(a);
    qtMedian = bench::median(b);
    std::printf("%s: ours median %.1f ms (%s)\n", label, oursMedian, qPrintable(bench::list(a)));
    std::printf("%s: Qt median %.1f ms (%s)\n", label, qtMedian, qPrintable(bench::list(b)));
    std::printf("%s: ratio %.2f\n", label, oursMedian / qtMedian);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    bench::registerLibraryFonts();
    QQmlEngine engine;
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));

    double menuOurs = 0, menuQt = 0, boxOurs = 0, boxQt = 0;
    if (!compareOpen(engine, kOurMenu, kQtMenu, "menu, 12 rows", menuOurs, menuQt)
        || !compareOpen(engine, kOurBox, kQtBox, "message box", boxOurs, boxQt)) {
        std::fprintf(stderr, "a window did not load or show\n");
        return 1;
    }
    std::printf("ratio %.2f (ours/Qt, show() to first frame, menu and message box medians summed)\n",
                (menuOurs + boxOurs) / (menuQt + boxQt));
    return 0;
}
