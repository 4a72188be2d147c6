/*
 * Lists the background images in the Qt resources and gives each an id, the hex MD5 of its qrc
 * URL. The hash cannot be reversed, so pathForId() hashes the listed names until one matches.
 */
#include "BuiltinBackgrounds.h"

#include <QCryptographicHash>
#include <QDir>

namespace BuiltinBackgrounds {

namespace {

// The same folder as in urlForFileName(), in the form QDir reads; both must change together.
const char kFolder[] = ":/velrecorder_core/src/resources/background";

} // namespace

QString urlForFileName(const QString &fileName)
{
    return QStringLiteral("qrc:/velrecorder_core/src/resources/background/") + fileName;
}

QStringList fileNames()
{
    return QDir(QString::fromLatin1(kFolder))
        .entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.jpeg")}, QDir::Files,
                   QDir::Name);
}

QString idForFileName(const QString &fileName)
{
    // The whole URL is hashed, so moving the folder changes the ids.
    return QString::fromLatin1(
        QCryptographicHash::hash(urlForFileName(fileName).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString pathForId(const QString &id)
{
    if (id.isEmpty())
        return {};
    for (const QString &name : fileNames()) {
        if (idForFileName(name) == id)
            return urlForFileName(name).mid(3); // "qrc:/..." -> ":/..."
    }
    return {};
}

} // namespace BuiltinBackgrounds
