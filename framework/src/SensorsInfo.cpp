/*
 * Turns one usage event into typed analytics properties and sends it from a pool thread. The
 * constructor copies the event's data, so the caller's values need not outlive it; run then builds
 * the properties, tracks the event and flushes at once. The shared pointer keeps the client alive
 * until the runnable is gone.
 */
#include "SensorsInfo.h"

#include "SensorsClient.h"

#include <QDateTime>
#include <QDebug>

#include <exception>

// {"a", "b"} becomes {"a/b"}. An empty list becomes one empty string, so the result has exactly
// one element in either case.
void joinListValues(QStringList &values)
{
    const QString joined = values.join(QLatin1Char('/'));
    values = QStringList{joined};
}

SensorsInfo::SensorsInfo(std::shared_ptr<SensorsClient> client, const QString &window, const QString &activity,
                         const QVariantMap &attributeMap, const QString &source)
    : m_client(std::move(client))
    , window(window)
    , activity(activity)
    , attributeMap(attributeMap)
    , source(source)
{
    // The pool deletes the object after run, so the code that started it must not use or delete it
    // afterwards.
    setAutoDelete(true);
}

SensorsProperties SensorsInfo::properties() const
{
    SensorsProperties properties;
    if (!window.isEmpty())
        properties.setString(QStringLiteral("e_page_id"), window);
    if (!source.isEmpty())
        properties.setString(QStringLiteral("e_source"), source);
    // Taken when the properties are built, which for a queued event is when run starts and not
    // when the event was created.
    properties.setString(QStringLiteral("original_timestamp"),
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    // Attributes come last, so one named like a property set above, such as e_source, replaces it.
    for (auto it = attributeMap.constBegin(); it != attributeMap.constEnd(); ++it) {
        const QVariant &value = it.value();
        switch (value.typeId()) {
        case QMetaType::Bool:
            properties.setBool(it.key(), value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            // All numbers are passed as double, which is exact for integers up to 2^53.
            properties.setNumber(it.key(), value.toDouble());
            break;
        case QMetaType::QString:
            properties.setString(it.key(), value.toString());
            break;
        case QMetaType::QStringList: {
            QStringList list = value.toStringList();
            joinListValues(list);
            properties.setList(it.key(), list);
            break;
        }
        case QMetaType::QVariantList: {
            QStringList list;
            for (const QVariant &element : value.toList())
                list.append(element.toString());
            joinListValues(list);
            properties.setList(it.key(), list);
            break;
        }
        default:
            properties.setString(it.key(), value.toString());
            break;
        }
    }
    return properties;
}

// Exceptions derived from std::exception end here and are logged, so they do not leave the pool
// thread. A failed flush only gives a warning, as the client keeps the staged record.
void SensorsInfo::run()
{
    try {
        m_client->track(activity, properties());
        if (!m_client->flush())
            qWarning() << "[SensorsInfo] Flush failed for event:" << activity;
    } catch (const std::exception &) {
        qWarning() << "[SensorsInfo] Exception while sending event:" << activity;
    }
}
