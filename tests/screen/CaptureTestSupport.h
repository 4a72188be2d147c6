// Helpers of the capture tests: windows that paint known pixels, a frame collector, and the
// ground truth of where things are on the X screen, read without the code under test.
#pragma once

#include "frames/CpuFrameData.h"
#include "screen/ScreenCapture.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <xcb/xcb.h>

// A window that paints four quadrants of known colours, or one animated colour.
class PatternWindow : public QRasterWindow
{
public:
    static QColor quadrantColor(int q)
    {
        static const QColor colors[4] = {QColor(250, 20, 30), QColor(20, 240, 40), QColor(30, 40, 230),
                                         QColor(240, 230, 20)};
        return colors[q];
    }

    explicit PatternWindow(const QRect &logical, QColor solid = QColor())
        : m_solid(solid)
    {
        // Placed exactly where asked, above everything, whether or not a window manager runs.
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(logical);
        connect(&m_animation, &QTimer::timeout, this, [this] {
            ++m_step;
            update();
        });
    }
    void animate(int intervalMs) { m_animation.start(intervalMs); }
    void stopAnimation() { m_animation.stop(); }
    void setSolid(QColor color)
    {
        m_solid = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_animation.isActive()) {
            p.fillRect(QRect(0, 0, width(), height()), QColor::fromHsv((m_step * 37) % 360, 255, 255));
            return;
        }
        if (m_solid.isValid()) {
            p.fillRect(QRect(0, 0, width(), height()), m_solid);
            return;
        }
        const int w = width() / 2;
        const int h = height() / 2;
        p.fillRect(0, 0, w, h, quadrantColor(0));
        p.fillRect(w, 0, width() - w, h, quadrantColor(1));
        p.fillRect(0, h, w, height() - h, quadrantColor(2));
        p.fillRect(w, h, width() - w, height() - h, quadrantColor(3));
    }

private:
    QColor m_solid;
    QTimer m_animation;
    int m_step = 0;
};

// Owns every frame a capture delivers; keeps the latest `keep` and deletes the rest.
class FrameCollector : public QObject
{
public:
    explicit FrameCollector(ScreenCapture *capture, int keep = 1)
        : m_keep(keep)
    {
        connect(capture, &ScreenCapture::frameCaptured, this, [this](FrameData *frame) {
            ++count;
            timestamps.append(frame->timestampMs());
            frames.append(frame);
            while (frames.size() > m_keep)
                delete frames.takeFirst();
        });
    }
    ~FrameCollector() override { qDeleteAll(frames); }
    CpuFrameData *latest() const { return frames.isEmpty() ? nullptr : qobject_cast<CpuFrameData *>(frames.last()); }
    // Waits until `more` frames beyond the current count arrived.
    bool waitFor(int more, int timeoutMs = 5000)
    {
        const int target = count + more;
        return QTest::qWaitFor([&] { return count >= target; }, timeoutMs);
    }
    // Waits until no frame has come for quietMs; false when frames keep coming for timeoutMs.
    bool waitQuiet(int quietMs, int timeoutMs = 10000)
    {
        QElapsedTimer total;
        total.start();
        QElapsedTimer quiet;
        quiet.start();
        int seen = count;
        while (total.elapsed() < timeoutMs) {
            QTest::qWait(10);
            if (count != seen) {
                seen = count;
                quiet.restart();
            } else if (quiet.elapsed() >= quietMs) {
                return true;
            }
        }
        return false;
    }

    int count = 0;
    QList<qint64> timestamps;
    QList<FrameData *> frames;

private:
    int m_keep;
};

inline QColor pixelAt(const CpuFrameData *frame, int x, int y)
{
    const FrameBuffer &b = *frame->buffer();
    const uint8_t *p = b.constData(0) + std::size_t(y) * b.stride(0) + std::size_t(x) * 4;
    return QColor(p[2], p[1], p[0]);
}

// RandR monitors as xrandr reports them: name -> rectangle in root pixels.
inline QMap<QString, QRect> xrandrMonitors()
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    xrandr.waitForFinished(10000);
    QMap<QString, QRect> result;
    static const QRegularExpression line(QStringLiteral(R"(^\s*\d+:\s+[+*]*(\S+)\s+(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))"));
    for (const QString &text : QString::fromLocal8Bit(xrandr.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch())
            result.insert(m.captured(1), QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                                               m.captured(3).toInt()));
    }
    return result;
}

// Where an X window is in the root window, asked of the server directly.
inline QRect windowRootRect(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr);
    QRect rect;
    if (g && t)
        rect = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    xcb_disconnect(c);
    return rect;
}

// Lets the X server settle: no test window drawing anything for a moment.
inline void settle(int ms = 150)
{
    QTest::qWait(ms);
}
