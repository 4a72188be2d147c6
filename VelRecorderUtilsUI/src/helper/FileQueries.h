#pragma once

#include <QSize>
#include <QString>

// The file and path queries of the QML helper. Only "/" separates path segments: on Linux a
// backslash is an ordinary file-name character.
class FileQueries
{
public:
    // "%1 Bytes" below 1024, else the value in the largest unit (up to PB) that keeps it below
    // 1024 of the next, with `decimals` digits and a "." whatever the locale.
    static QString formatSize(qlonglong size, int decimals);
    // file:///a b/c.png in readable form (spaces and letters as they are); empty for "".
    static QString pathToFileUrl(const QString &path);
    static bool isDirectory(const QString &path);
    static QString extension(const QString &path);
    static QString pathDir(const QString &path);
    static QString baseName(const QString &path);
    static QString fileName(const QString &path);
    // Empty on success, else "copy error: ..." with the reason. A destination that is the source
    // itself (however spelled) is left as it is and counts as copied.
    static QString copyFile(const QString &source, const QString &destination);
    // Size from the image header, without decoding; (-1, -1) when it cannot be told.
    static QSize imageSize(const QString &path);
    static qlonglong fileSize(const QString &path);
};
