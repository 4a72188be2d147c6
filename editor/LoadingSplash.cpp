/*
 * Draws a splash card in memory and shows it as the splash screen's pixmap. The timer advances the
 * angle and paintFrame() redraws the whole card, so the icon turns only while the GUI thread
 * handles events.
 */
#include "LoadingSplash.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {
constexpr int kIconSide = 62;
constexpr int kIconCentreY = 63;
constexpr int kCornerRadius = 20;
constexpr int kStepDegrees = 30;
} // namespace

// The caption is translated once, here; a later language change does not reach it.
LoadingSplash::LoadingSplash()
    : m_icon(QStringLiteral(":/edit/images/icon-loading.png"))
    , m_caption(QCoreApplication::translate("QObject", "Opening the recorded video\u00B7\u00B7\u00B7"))
    , m_timer(std::make_unique<QTimer>())
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The first frame is painted before anything can show the window.
    paintFrame();
    connect(m_timer.get(), &QTimer::timeout, this, &LoadingSplash::onTimer);
}

LoadingSplash::~LoadingSplash()
{
    m_timer->stop();
}

void LoadingSplash::startTurning()
{
    m_timer->start(kTimerIntervalMs);
}

void LoadingSplash::stopTurning()
{
    m_timer->stop();
}

void LoadingSplash::paintFrame()
{
    QPixmap card(m_cardWidth, m_cardHeight);
    // A new pixmap has undefined content; clearing it keeps the area outside the rounded corners
    // see-through.
    card.fill(Qt::transparent);
    QPainter painter(&card);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 242, 245));
    painter.drawRoundedRect(card.rect(), kCornerRadius, kCornerRadius, Qt::AbsoluteSize);

    // The origin moves to the icon's centre, x = 129 + 31 = 160, so that the rotation turns the
    // icon about its own middle.
    painter.translate((m_cardWidth - kIconSide) / 2 + kIconSide / 2, kIconCentreY);
    painter.rotate(m_angle);
    painter.drawImage(QRect(-kIconSide / 2, -kIconSide / 2, kIconSide, kIconSide), m_icon);
    // Without this the caption would be shifted and turned with the icon.
    painter.resetTransform();

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 178));
    painter.drawText(QRect(0, 102, m_cardWidth, 20), Qt::AlignHCenter | Qt::AlignTop, m_caption);
    painter.end();
    setPixmap(card);
}

void LoadingSplash::onTimer()
{
    // Twelve steps of 30 degrees make a turn; 330 + 30 wraps to 0.
    m_angle = (m_angle + kStepDegrees) % 360;
    paintFrame();
}
