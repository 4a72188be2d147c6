#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace VelRecTest {

// Stands in for the outside event-sender program: appends its arguments to `logPath`, one start
// a line. Returns the stub's path, empty when it could not be written.
inline QString writeSenderStub(const QString &folder, const QString &logPath)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Selvandi"));
    QFile stub(path);
    if (!stub.open(QIODevice::WriteOnly))
        return {};
    stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(logPath).toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace VelRecTest
