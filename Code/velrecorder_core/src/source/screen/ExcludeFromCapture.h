#pragma once

#include "velrecorder_core_global.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// An invisible child of one of our own windows that must not be recorded (recording bar,
// border around the recorded area, camera preview): once the element knows its window, the
// window goes into the capture exclusion registry and is left out of every screen capture,
// which shows what lies beneath it instead.
// "--no-exclude-from-capture" turns this off for the whole process.
class VELRECORDER_CORE_EXPORT ExcludeFromCapture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Our own switch; it takes the place of the item's standard enabled in QML.
    Q_PROPERTY(bool enabled READ isExclusionEnabled WRITE setExclusionEnabled NOTIFY enabledChanged)

public:
    explicit ExcludeFromCapture(QQuickItem *parent = nullptr);
    ~ExcludeFromCapture() override;

    bool isExclusionEnabled() const { return m_enabled; }
    void setExclusionEnabled(bool enabled);

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onWindowChanged(QQuickWindow *window);
    void apply();

    bool m_enabled = true;
    QTimer m_applyTimer;
    QPointer<QWindow> m_registered;
    QPointer<QWindow> m_filtered;
    QMetaObject::Connection m_visibleConnection;
};
