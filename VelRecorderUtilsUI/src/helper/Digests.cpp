/*
 * Hashes each text in one call and spells the result in hexadecimal or Base64, both plain ASCII,
 * so fromLatin1 loses nothing.
 */
#include "Digests.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

QString Digests::sha1(const QString &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString Digests::md5(const QString &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Digests::hmacSha1(const QString &key, const QString &data, bool hexOutput)
{
    // Qt takes the message first and the key second, the reverse of this method's own order.
    const QByteArray mac = QMessageAuthenticationCode::hash(data.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1);
    if (mac.isEmpty())
        return {};
    return QString::fromLatin1(hexOutput ? mac.toHex() : mac.toBase64());
}
