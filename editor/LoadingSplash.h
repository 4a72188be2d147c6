#pragma once

#include <QImage>
#include <QSplashScreen>
#include <QString>

#include <memory>

class QTimer;

// The small card with a turning icon shown while the project opens on the GUI thread.
class LoadingSplash : public QSplashScreen
{
    Q_OBJECT
public:
    static constexpr int kTimerIntervalMs = 50;

    LoadingSplash();
    ~LoadingSplash() override;

    void startTurning();
    void stopTurning();
    int angle() const { return m_angle; }

    void paintFrame();

public slots:
    void onTimer();

private:
    QImage m_icon;
    QString m_caption;
    int m_cardWidth = 320;
    int m_cardHeight = 158;
    int m_angle = 0;
    std::unique_ptr<QTimer> m_timer;
};
