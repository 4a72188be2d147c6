#pragma once

// Shared by the built-in looks tests: where the library keeps its looks and where the review
// pictures go.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

namespace LooksTest {

inline QString backgroundFolder() { return QStringLiteral(":/velrecorder_core/src/resources/background"); }
inline QString cursorFolder(const QString &set = QString())
{
    return QStringLiteral(":/velrecorder_core/src/resources/mouse") + (set.isEmpty() ? QString() : QLatin1Char('/') + set);
}

// The cursor sets, as the editor lists them: subfolder names sorted as strings.
inline QStringList cursorSets()
{
    return QDir(cursorFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes a review picture into build/test-output/builtin-looks/; false when it cannot.
inline bool writeReviewPicture(const QImage &image, const QString &name)
{
    const QString root = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR");
    if (root.isEmpty())
        return true; // run by hand outside CTest: nothing to review
    const QDir dir(root + QStringLiteral("/builtin-looks"));
    return dir.mkpath(QStringLiteral(".")) && image.save(dir.filePath(name));
}

} // namespace LooksTest
