#pragma once

#include <QRunnable>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class SensorsClient;
class SensorsProperties;

// Tracks one usage event with the analytics client and flushes it, on the usage-event pool.
class SensorsInfo : public QRunnable
{
public:
    SensorsInfo(std::shared_ptr<SensorsClient> client, const QString &window, const QString &activity,
                const QVariantMap &attributeMap, const QString &source);

    void run() override;

    // The event's properties: page, source, local time, then the attributes by type.
    SensorsProperties properties() const;

private:
    std::shared_ptr<SensorsClient> m_client;
    QString window;
    QString activity;
    QVariantMap attributeMap;
    QString source;
};

// Replaces the strings by one element holding them joined with "/".
void joinListValues(QStringList &values);
