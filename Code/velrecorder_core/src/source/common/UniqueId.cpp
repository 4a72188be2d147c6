/*
 * Joins the prefix, the local time to the second and a random number from 10000 to 99999 into an
 * identifier.
 */
#include "UniqueId.h"

#include <QDateTime>
#include <QRandomGenerator>

QString generateUniqueId(const QString &prefix)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const quint32 random = QRandomGenerator::system()->bounded(10000u, 100000u);
    return QStringLiteral("%1_%2_%3").arg(prefix, stamp).arg(random, 5, 10, QLatin1Char('0'));
}
