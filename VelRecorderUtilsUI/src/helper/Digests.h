#pragma once

#include <QString>

// Digests of the UTF-8 bytes of texts, as lower-case hexadecimal unless said otherwise.
class Digests
{
public:
    static QString sha1(const QString &data);
    static QString md5(const QString &data);
    // HMAC-SHA1 (RFC 2104); hexadecimal, or standard Base64 when hexOutput is false.
    static QString hmacSha1(const QString &key, const QString &data, bool hexOutput);
};
