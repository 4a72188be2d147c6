#pragma once

#include "velrecorder_core_global.h"

#include <QByteArray>
#include <QString>

// Replaces a user's file as a whole or not at all (QSaveFile): on any failure the previous
// content stays and the reason is reported.
struct VELRECORDER_CORE_EXPORT AtomicFileWrite
{
    enum Result { Written, OpenFailed, WriteFailed };

    static Result write(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);
};
