/*
 * Answers file and path questions with Qt's file classes, holding no state between calls. The path
 * queries work on the text alone, while the directory, size, image and copy functions touch the
 * disk. copyFile reports through its returned text, so an empty string means the destination holds
 * the content.
 */
#include "FileQueries.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

// Negative sizes also take this first branch and print as plain bytes.
QString FileQueries::formatSize(qlonglong size, int decimals)
{
    if (size < 1024)
        return QStringLiteral("%1 Bytes").arg(size);
    static const QStringList units = {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                                      QStringLiteral("GB"), QStringLiteral("TB"), QStringLiteral("PB")};
    int step = 0;
    // Shifting stops one step early so that the last 10 bits survive as the fraction: 5242880
    // becomes 5120 with step 1, then 5120 >> 10 gives 5 and units.at(2) gives "MB". The bound
    // keeps step + 1 at most 5, the index of "PB".
    while (size >= 1024 * 1024 && step < units.size() - 2) {
        size >>= 10;
        ++step;
    }
    // 1536 gives 1 + 512 / 1024 = 1.5, shown as "1.5 KB" with one decimal.
    const double value = double(size >> 10) + double(size & 1023) / 1024.0;
    // QString::number ignores the locale, so the point stays a ".".
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', qMax(0, decimals)), units.at(step + 1));
}

QString FileQueries::pathToFileUrl(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QUrl::fromLocalFile(path).toString(QUrl::PrettyDecoded);
}

bool FileQueries::isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The part after the last dot: "a.tar.gz" gives "gz", whereas baseName stops at the first dot and
// gives "a".
QString FileQueries::extension(const QString &path)
{
    return QFileInfo(path).suffix();
}

QString FileQueries::pathDir(const QString &path)
{
    return QFileInfo(path).path();
}

QString FileQueries::baseName(const QString &path)
{
    return QFileInfo(path).baseName();
}

QString FileQueries::fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString FileQueries::copyFile(const QString &source, const QString &destination)
{
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || !sourceInfo.exists())
        return QStringLiteral("copy error: src file no exist.");
    const QFileInfo destinationInfo(destination);
    // Deleting the destination first would delete the source when both name one file.
    if (destinationInfo.exists() && sourceInfo.canonicalFilePath() == destinationInfo.canonicalFilePath())
        return {};
    // A link at the destination is replaced, not written through.
    if (destinationInfo.isSymLink())
        QFile::remove(destination);
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return QStringLiteral("copy error:") + input.errorString();
    // Written beside the destination and renamed over it at the end, so an existing file there
    // stays whole until the copy is complete.
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly))
        return QStringLiteral("copy error:") + output.errorString();
    QByteArray chunk;
    while (!input.atEnd()) {
        chunk = input.read(1 << 20);
        // An empty read alone is no failure; the error state tells the two apart.
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            return QStringLiteral("copy error:") + input.errorString();
        }
        if (output.write(chunk) != chunk.size()) {
            // Taken before cancelWriting, which sets an error text of its own.
            const QString error = output.errorString();
            output.cancelWriting();
            return QStringLiteral("copy error:") + error;
        }
    }
    // Only commit renames the temporary file into place; until then the destination name is
    // untouched by the written data.
    if (!output.commit())
        return QStringLiteral("copy error:") + output.errorString();
    return {};
}

QSize FileQueries::imageSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize(-1, -1);
}

// 0 stands for a missing file as well as an empty one.
qlonglong FileQueries::fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}
