/*
 * Yields 32 characters for 16 digest bytes, even for empty text.
 */
#include "Md5Hex.h"

#include <QCryptographicHash>

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
