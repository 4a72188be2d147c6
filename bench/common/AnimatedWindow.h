#pragma once

// A frameless window that repaints itself on a timer: the changing screen content the capture
// and recording benchmarks measure against. Run in a process of its own (the benchmark starts
// itself with an option), so that its painting is not counted as ours.
#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QRect>
#include <QTimer>

namespace AnimatedWindow {

// What changes from one paint to the next: the fill's hue and a black box moving sideways.
struct Look
{
    int hueStep;
    int saturation;
    int value;
    int boxStep;   // pixels the box moves per paint
    int boxY;
    int boxSize;
};

class Window : public QRasterWindow
{
public:
    explicit Window(const Look &look) : m_look(look) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()),
                   QColor::fromHsv((m_step * m_look.hueStep) % 360, m_look.saturation, m_look.value));
        p.fillRect((m_step * m_look.boxStep) % qMax(1, width() - m_look.boxSize), m_look.boxY, m_look.boxSize,
                   m_look.boxSize, Qt::black);
        ++m_step;
    }

private:
    Look m_look;
    int m_step = 0;
};

// Shows the window at `geometry`, repainted every `intervalMs`, until the process is ended.
inline int run(int argc, char **argv, const QRect &geometry, int intervalMs, const Look &look)
{
    QGuiApplication app(argc, argv);
    Window window(look);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setGeometry(geometry);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.update(); });
    timer.start(intervalMs);
    return app.exec();
}

} // namespace AnimatedWindow
