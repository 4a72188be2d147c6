/*
 * Makes a JPEG preview from the start of a video and records its path in a project's JSON file.
 * generate() runs the whole picture path: it decodes one frame through firstFrame(), crops it,
 * shrinks it if needed and saves it. noteInProject() is a separate step that takes the path
 * generate() returned. No state is kept between calls.
 */
#include "recording/VideoThumbnail.h"

#include "common/AtomicFileWrite.h"
#include "media/FrameImage.h"
#include "playback/PeekVideoDecoder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QImage VideoThumbnail::firstFrame(const QString &videoPath)
{
    PeekVideoDecoder decoder;
    VideoDecoderOptions options;
    options.path = videoPath;
    options.hardware = false;
    if (!decoder.init(options)) {
        qWarning().noquote() << "[Record] 无法打开视频:" << videoPath;
        return {};
    }
    // The first picture wherever the file's time axis starts; the decoder drains at the end, so
    // a file of a single frame still gives it.
    const FrameWrapper first = decoder.peek(0);
    // `first` must outlive the conversion below, which reads the frame through a raw pointer.
    if (first.isEmpty()) {
        qWarning().noquote() << "[Record] 无法提取首帧";
        return {};
    }
    const QImage image = decodedFrameToImage(first.frame.get());
    if (image.isNull())
        qWarning().noquote() << "[Record] 无法创建格式转换上下文";
    return image;
}

QString VideoThumbnail::generate(const QString &videoPath, const QRect &region, const QString &folder)
{
    if (videoPath.isEmpty() || !QFileInfo::exists(videoPath)) {
        qDebug().noquote() << "[Record] 跳过缩略图 路径无效:" << videoPath;
        return {};
    }
    QImage image = firstFrame(videoPath);
    if (image.isNull())
        return {};
    // The crop comes before the scaling because `region` is in the pixels of the decoded frame. An
    // empty region keeps the whole picture, and parts of a region outside the picture come out as
    // blank pixels.
    if (!region.isEmpty()) {
        image = image.copy(region);
        qDebug().noquote() << "[Record] 缩略图裁剪 区域:" << region;
    }
    // Pictures are only ever shrunk, with their proportions kept: 1920x1080 becomes 640x360, while
    // a crop 500 pixels wide stays as it is.
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
    const QString path = QDir(folder).filePath(QStringLiteral("thumbnail.jpg"));
    // The folder has to exist already, since saving does not create it; a thumbnail already there
    // is overwritten.
    if (!image.save(path, "JPEG", 85)) {
        qWarning().noquote() << "[Record] 保存缩略图失败:" << path;
        return {};
    }
    qDebug().noquote() << "[Record] 缩略图已保存:" << path;
    return path;
}

bool VideoThumbnail::noteInProject(const QString &projectPath, const QString &thumbnailPath)
{
    QFile file(projectPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (document.isNull() || !document.isObject())
        return false;
    // The other keys are carried over, and a path noted earlier is replaced.
    QJsonObject object = document.object();
    object.insert(QStringLiteral("thumbnailPath"), thumbnailPath);
    return AtomicFileWrite::write(projectPath, QJsonDocument(object).toJson(QJsonDocument::Indented))
        == AtomicFileWrite::Written;
}
