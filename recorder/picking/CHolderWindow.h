#pragma once

#include <QQuickWindow>
#include <QRectF>

// A Qt Quick window that is drawn and takes input only inside its mask: a frame band plus up to
// three rectangles. Bursts of mask changes become one X Shape request 100 ms after the first.
class CHolderWindow : public QQuickWindow
{
    Q_OBJECT
public:
    explicit CHolderWindow(QWindow *parent = nullptr);

    Q_INVOKABLE void setBorderMask(QRectF rect, double width);
    Q_INVOKABLE void setCenterMask(QRectF rect, bool visible);
    Q_INVOKABLE void setInfoMask(QRectF rect, bool visible);
    Q_INVOKABLE void setConfirmMask(QRectF rect, bool visible);
    Q_INVOKABLE void clearMask();

    // The mask the next update sets, from the values stored now.
    QRegion composedMask() const;

signals:
    // After every mask update; tests and screens wait on it instead of on the clock.
    void maskUpdated();

private:
    void scheduleMaskUpdate();
    void updateMask();

    QRectF m_frameRect;
    double m_frameWidth = 0;
    QRectF m_centerRect;
    QRectF m_infoRect;
    QRectF m_confirmRect;
    bool m_updatePending = false;
    bool m_clearRequested = false;
};
