/*
 * Reads and changes the editor's open project, and makes real files in a temporary folder. The
 * project is fetched from the editor on each call that needs it, so one opened or closed between
 * calls is followed. A missing project shows as an empty map or false, a failed picture write as
 * an empty path. Pictures and folders made by name live in m_dir, which removes them when the
 * probe is destroyed.
 */
#include "PanelProbe.h"

#include "editing/OrvaneEditor.h"
#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

PanelProbe::PanelProbe(OrvaneEditor *editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
{
}

QVariantMap PanelProbe::backgroundRecord() const
{
    const RecordMetadata *project = m_editor ? m_editor->metadata() : nullptr;
    if (!project)
        return {};
    const BackgroundSettings &b = project->background;
    return { { QStringLiteral("type"), b.type },
             { QStringLiteral("builtInImageId"), b.builtInImageId },
             { QStringLiteral("backgroundImagePath"), b.backgroundImagePath },
             { QStringLiteral("backgroundColor"), b.backgroundColor },
             { QStringLiteral("colorType"), b.colorType } };
}

QString PanelProbe::writePicture(const QString &name, const QString &color, qint64 bytes)
{
    const QString path = m_dir.filePath(name);
    // The folder must exist before saving, so a name with a subfolder needs makeFolder() first.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(color));
    if (!image.save(path, "PNG"))
        return {};
    QFile file(path);
    // With a 200-byte PNG and bytes = 1000, 800 zeros are appended; the default 0 leaves the
    // picture as saved.
    if (bytes > file.size()) {
        // Readers stop at the image's end chunk; the padding only makes the file that large.
        if (!file.open(QIODevice::Append) || !file.write(QByteArray(bytes - file.size(), '\0')))
            return {};
    }
    return path;
}

QString PanelProbe::makeFolder(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // mkpath() also succeeds for a folder that already exists, so repeated calls give the same
    // path.
    return QDir().mkpath(path) ? path : QString();
}

QString PanelProbe::fileUrl(const QString &path) const
{
    return QUrl::fromLocalFile(path).toString();
}

QByteArray PanelProbe::fileMd5(const QString &path) const
{
    QFile file(path);
    // An unreadable file gives an empty result, while a readable empty file still gives 32 hex
    // digits.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

bool PanelProbe::fileExists(const QString &path) const
{
    return QFileInfo(path).isFile();
}

QString PanelProbe::screenshotFolder() const
{
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-panels");
    QDir().mkpath(folder);
    return folder;
}

bool PanelProbe::addCameraClip(qlonglong startMs, qlonglong endMs)
{
    RecordMetadata *project = m_editor ? m_editor->metadata() : nullptr;
    if (!project || !project->cameraClipListModel())
        return false;
    CameraClip clip;
    // The id comes from the start alone: 1000 gives "camera_clip_1000", so clips with equal starts
    // share an id.
    clip.setId(QStringLiteral("camera_clip_%1").arg(startMs));
    clip.setStartMs(startMs);
    clip.setEndMs(endMs);
    clip.setReferenceSize(project->canvasSize);
    clip.setPosType(CameraClip::BottomRight);
    clip.setSize(30);
    project->cameraClipListModel()->addClip(clip);
    return true;
}
