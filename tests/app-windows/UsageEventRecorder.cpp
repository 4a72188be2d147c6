/*
 * Appends each usage event to an in-memory list, in order of arrival, as a map that tests read
 * back through events(). Both senders share one record builder and differ only in the kind they
 * pass.
 */
#include "UsageEventRecorder.h"

namespace {
QVariantMap eventRecord(const char *kind, const QString &window, const QString &activity, const QVariantMap &attributes)
{
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("window"), window},
            {QStringLiteral("activity"), activity},
            {QStringLiteral("attributes"), attributes}};
}
} // namespace

void UsageEventRecorder::sendInfo(const QString &window, const QString &activity, const QVariantMap &attributeMap,
                                  const QString &source)
{
    // The source is dropped, so a test cannot check it.
    Q_UNUSED(source);
    m_events.append(eventRecord("info", window, activity, attributeMap));
}

void UsageEventRecorder::sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributeMap,
                                    const QString &source)
{
    Q_UNUSED(source);
    m_events.append(eventRecord("infoEx", window, activity, attributeMap));
}
