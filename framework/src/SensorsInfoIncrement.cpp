/*
 * Stages one profile increment and flushes at once; the flush result is not checked, and a staged
 * record whose upload fails waits for a later flush.
 */
#include "SensorsInfoIncrement.h"

#include "SensorsClient.h"

#include <QDebug>

SensorsInfoIncrement::SensorsInfoIncrement(std::shared_ptr<SensorsClient> client, const QString &name, int value)
    : m_client(std::move(client))
    , name(name)
    , value(value)
{
    setAutoDelete(true);
}

void SensorsInfoIncrement::run()
{
    m_client->profileIncrement(name, value);
    m_client->flush();
    qDebug() << "[SensorsInfo] ProfileIncrement:" << name << "value:" << value;
}
