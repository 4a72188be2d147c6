// Time from a new QML engine to the first frame on screen for a page of 40 theme-bound buttons
// (a CRectangle with a CTextView, looks from the theme set in force) and for the same page of the
// theme core's NaroButton, alternating, median of 5 each. Every run builds a new engine, so the
// theme manager finds the sets and puts one in force each time; what the run shows is whether a
// widget's look costs a parse or only a lookup. Run under scripts/test-env.sh.
#include <QGuiApplication>

#include <cstdio>

#include "QmlFirstFrame.h"

namespace {

constexpr int kRuns = 5;
constexpr int kEach = 40;

QByteArray themedPage()
{
    return QStringLiteral(R"(
import QtQuick
import Toou2D
import VelRecorderUtilsUI
Item {
    width: 1200; height: 800
    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }
    Repeater {
        model: %1
        CRectangle {
            x: (index % 10) * 120; y: Math.floor(index / 10) * 44
            width: 110; height: 32; radius: 8
            enableMouse: true
            groupName: index % 2 ? "system_close_btn_bg" : "button_bg"
            CTextView { anchors.centerIn: parent; text: "Button " + index; state: parent.state }
        }
    }
}
)")
        .arg(kEach)
        .toUtf8();
}

QByteArray naroPage()
{
    return QStringLiteral(R"(
import QtQuick
import VelRecorderUtilsUI
Item {
    width: 1200; height: 800
    Repeater {
        model: %1
        NaroButton {
            x: (index % 10) * 120; y: Math.floor(index / 10) * 44
            width: 110; height: 32
            text: "Button " + index
        }
    }
}
)")
        .arg(kEach)
        .toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    bench::registerLibraryFonts();

    bench::Comparison runs;
    const double ratio = bench::compareAndReport(themedPage(), "theme-bound buttons (40)", naroPage(),
                                                 "NaroButton (40)", kRuns, runs);
    if (ratio < 0)
        return 1;
    std::printf("created page: ours/NaroButton %.2f\n",
                bench::median(runs.oursCreate) / bench::median(runs.peerCreate));
    std::printf("ratio %.2f (theme-bound/NaroButton first-frame time)\n", ratio);
    return 0;
}
