#pragma once

#include <QRunnable>
#include <QString>

#include <memory>

class SensorsClient;

// Adds a number to a user-profile property, on the usage-event pool.
class SensorsInfoIncrement : public QRunnable
{
public:
    SensorsInfoIncrement(std::shared_ptr<SensorsClient> client, const QString &name, int value);

    void run() override;

private:
    std::shared_ptr<SensorsClient> m_client;
    QString name;
    int value;
};
