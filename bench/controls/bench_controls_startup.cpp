// Time from a new QML engine to the first frame on screen for a page of 40 each of the themed
// button, text field, slider, combo box, check box and switch, and for the same page of Qt Quick
// Controls Basic types, alternating, median of 5 each. Run under scripts/test-env.sh.
#include <QGuiApplication>

#include <cstdio>

#include "QmlFirstFrame.h"

namespace {

constexpr int kRuns = 5;
constexpr int kEach = 40;

struct Names
{
    const char *import, *button, *field, *slider, *combo, *check, *toggle;
};

// One page, the same layout and values for both sets of types; only the type names differ.
QByteArray page(const Names &n)
{
    return QStringLiteral(R"(
import QtQuick
import %1
Item {
    width: 1200; height: 800
    Repeater {
        model: %8
        %2 { x: (index % 10) * 120; y: Math.floor(index / 10) * 40; width: 110; text: "Button " + index }
    }
    Repeater {
        model: %8
        %3 { x: (index % 10) * 120; y: 170 + Math.floor(index / 10) * 40; width: 110; text: "Field " + index }
    }
    Repeater {
        model: %8
        %4 { x: (index % 10) * 120; y: 340 + Math.floor(index / 10) * 24; width: 110; height: 16; from: 0; to: 100; value: index * 2.5 }
    }
    Repeater {
        model: %8
        %5 { x: (index % 10) * 120; y: 440 + Math.floor(index / 10) * 40; width: 110; model: ["Best", "High", "Medium", "Low"]; currentIndex: index % 4 }
    }
    Repeater {
        model: %8
        %6 { x: (index % 10) * 120; y: 610 + Math.floor(index / 10) * 24; text: "Check " + index; checked: index % 2 === 1 }
    }
    Repeater {
        model: %8
        %7 { x: (index % 10) * 120; y: 710 + Math.floor(index / 10) * 22; text: "On"; checked: index % 2 === 0 }
    }
}
)")
        .arg(QLatin1String(n.import), QLatin1String(n.button), QLatin1String(n.field), QLatin1String(n.slider),
             QLatin1String(n.combo), QLatin1String(n.check), QLatin1String(n.toggle))
        .arg(kEach)
        .toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    bench::registerLibraryFonts();

    const QByteArray ours = page({"VelRecorderUtilsUI", "NaroButton", "NaroTextField", "NaroSlider",
                                  "NaroComboBox", "NaroCheckBox", "NaroSwitch"});
    const QByteArray basic = page({"QtQuick.Controls.Basic", "Button", "TextField", "Slider", "ComboBox",
                                   "CheckBox", "Switch"});
    bench::Comparison runs;
    const double ratio = bench::compareAndReport(ours, "themed controls (40 each of 6 types)", basic,
                                                 "Qt Quick Controls Basic (40 each of 6 types)", kRuns, runs);
    if (ratio < 0)
        return 1;
    // Creation alone, without the window system's share of the first frame.
    std::printf("created page: ours/Basic %.2f\n", bench::median(runs.oursCreate) / bench::median(runs.peerCreate));
    std::printf("ratio %.2f (ours/Basic first-frame time)\n", ratio);
    return 0;
}
