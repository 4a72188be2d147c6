#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// The usage-events object as the screens see it ("gOrvaneInfoEvent"), keeping every event it
// gets instead of sending it: the analytics endpoint does not exist here.
class UsageEventRecorder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity,
                              const QVariantMap &attributeMap = {}, const QString &source = {});
    Q_INVOKABLE void sendInfoEx(const QString &window, const QString &activity,
                                const QVariantMap &attributeMap = {}, const QString &source = {});

    // Each event as {"kind": "info" or "infoEx", "window", "activity", "attributes"}.
    Q_INVOKABLE QVariantList events() const { return m_events; }
    Q_INVOKABLE void clear() { m_events.clear(); }

private:
    QVariantList m_events;
};
