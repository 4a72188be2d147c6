/*
 * Lists the candidate paths in order and returns the text of the first that opens, even if that
 * text is empty, so a resource hides a file of the same name beside the program.
 */
#include "gpu/ShaderLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStringList>

QByteArray loadShaderSource(const QString &name)
{
    QStringList candidates{QStringLiteral(":/velrecorder_core/src/shaders/") + name};
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/shaders/") + name;

    for (const QString &path : candidates) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            return file.readAll();
    }
    qWarning() << "loadShaderSource: 无法加载" << name << "尝试路径:" << candidates;
    return {};
}
