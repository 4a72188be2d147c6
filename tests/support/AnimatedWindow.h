#pragma once

#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <functional>

// A window that paints a new picture about every 16 ms, so a screen capture over it always has
// frames to send. `paint` draws step `step` onto the whole window.
class AnimatedWindow : public QRasterWindow
{
public:
    using Paint = std::function<void(QPainter &painter, const QSize &size, int step)>;

    explicit AnimatedWindow(Paint paint)
        : m_paint(std::move(paint))
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_step;
            update();
        });
        m_timer.start(16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter, size(), m_step);
    }

private:
    Paint m_paint;
    QTimer m_timer;
    int m_step = 0;
};

// A yellow stripe `stripeWidth` wide moving over blue.
inline AnimatedWindow::Paint movingStripe(int stripeWidth)
{
    return [stripeWidth](QPainter &painter, const QSize &size, int step) {
        painter.fillRect(QRect(QPoint(), size), QColor(30, 60, 120));
        painter.fillRect(QRect((step * 12) % size.width(), 0, stripeWidth, size.height()), QColor(240, 200, 40));
    };
}
