#include "QmlHelper.h"

#include <QUrl>

QmlHelper::QmlHelper(QObject *parent)
    : QObject(parent)
{
}

QString QmlHelper::urlEncode(const QString &text) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString QmlHelper::urlDecode(const QString &text) const
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}
