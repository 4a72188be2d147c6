/*
 * Abstract interface for reporting usage events, declared to Qt so that qobject_cast can find it
 * on a QObject that implements it.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// What the programs call to report usage events.
class IInfoEvent
{
public:
    virtual ~IInfoEvent() = default;
    virtual void initialize(const QString &oem, const QString &build, const QString &configPath) = 0;
    // Default arguments follow the static type at the call, so an implementation should repeat the
    // same ones.
    virtual void sendInfo(const QString &window, const QString &activity, const QVariantMap &attributeMap = {},
                          const QString &source = {}) = 0;
    virtual void sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributeMap = {},
                            const QString &source = {}) = 0;
    virtual void profileIncrement(const QString &name, int value) = 0;
    virtual bool waitForDone(int msecs) = 0;
    virtual bool isInitialized() const = 0;
};

Q_DECLARE_INTERFACE(IInfoEvent, "IInfoEvent")
