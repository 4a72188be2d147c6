/*
 * QDir::System is needed because device nodes are not regular files; a missing directory gives an
 * empty list.
 */
#include "media/DrmRenderNodes.h"

#include <QDir>

QStringList drmRenderNodes(const QString &driRoot)
{
    QStringList nodes;
    const QStringList found = QDir(driRoot).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files,
                                                      QDir::Name);
    for (const QString &name : found)
        nodes << driRoot + QLatin1Char('/') + name;
    return nodes;
}
