#include "editing/CustomBackgroundCopy.h"

#include "common/AtomicFileWrite.h"
#include "history/ProjectFilesRemover.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace CustomBackgroundCopy {

QString targetFor(const RecordMetadata &project, const QString &source)
{
    if (!ProjectFilesRemover::isPlainSessionId(project.sessionId))
        return {};
    return QDir(project.assetPath())
        .filePath(QStringLiteral("custom_background.%1").arg(QFileInfo(source).suffix()));
}

bool copy(const QString &source, const QString &target)
{
    const auto fail = [&]() {
        qWarning() << "复制自定义背景图片失败:" << source << "->" << target;
        return false;
    };
    if (target.isEmpty())
        return fail();
    const QFileInfo targetInfo(target);
    // An undo hands the project's own copy back: copying it onto itself must not touch it.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    if (!canonicalSource.isEmpty() && canonicalSource == targetInfo.canonicalFilePath())
        return true;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail();
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail();
    // A link in the assets folder would carry the write to wherever it points.
    if (targetInfo.isSymLink() && !QFile::remove(target))
        return fail();
    if (AtomicFileWrite::write(target, bytes) != AtomicFileWrite::Written)
        return fail();
    return true;
}

} // namespace CustomBackgroundCopy
