#include "UsageEventRecorder.h"

namespace {
QVariantMap event(const char *kind, const QString &window, const QString &activity, const QVariantMap &attributes)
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
    Q_UNUSED(source);
    m_events.append(event("info", window, activity, attributeMap));
}

void UsageEventRecorder::sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributeMap,
                                    const QString &source)
{
    Q_UNUSED(source);
    m_events.append(event("infoEx", window, activity, attributeMap));
}
