// Time from a new QML engine to the first frame on screen for a page of themed primitives
// (500 NaroText, 100 MRectangle, 100 MText) and for the same page of plain Text and Rectangle
// items with literal values, alternating, median of 5 each. Run under scripts/test-env.sh.
#include <QGuiApplication>

#include <cstdio>

#include "QmlFirstFrame.h"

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

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    bench::registerLibraryFonts();

    bench::Comparison runs;
    const double ratio = bench::compareAndReport(
        kThemed, "themed page (500 NaroText, 100 MRectangle, 100 MText)", kPlain,
        "plain page (500 Text, 100 Rectangle, 100 Text, literal values)", kRuns, runs);
    if (ratio < 0)
        return 1;
    // Creation alone, without the window system's share of the first frame.
    std::printf("created page: ours/plain %.2f\n", bench::median(runs.oursCreate) / bench::median(runs.peerCreate));
    std::printf("ratio %.2f (ours/plain first-frame time)\n", ratio);
    return 0;
}
