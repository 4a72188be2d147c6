/*
 * Builds the socket address from the checked private folder and passes an empty folder on as an
 * empty address.
 */
#include "RecordServiceAddress.h"

#include "PrivateRuntimeFolder.h"

#include <QDir>

QString RecordServiceAddress::url()
{
    const QString dir = PrivateRuntimeFolder::path();
    if (dir.isEmpty())
        return {};
    return QStringLiteral("local:") + QDir(dir).filePath(QStringLiteral("recordservice"));
}
