/*
 * Turns the layers a recording starts with into the descriptive part of its project: a readable
 * name, a snapshot of their properties and the canvas background. The functions are static and
 * share no state; they read the layers and write only to their result or to the background passed
 * in. A null list or a null entry is tolerated by projectName and initialLayers. Only
 * copyBackground touches the disk, and it takes over a picture only once the copy lies in the
 * session folder.
 */
#include "RecordProjectDescription.h"

#include "layers/LayerListModel.h"
#include "values/LayerInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// The first screen layer decides, and later ones are not looked at. An empty region means the
// whole screen even when the layer has a window name, so the region is tested first: a region of
// 800x600 with the window name Editor gives "Window Editor" and the time.
QString RecordProjectDescription::projectName(const LayerListModel *layers, const QDateTime &startTime)
{
    const QString d = startTime.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    qDebug().noquote() << "[Session::start] [5/10] 开始生成工程名, m_layerListModel=" << (layers ? "valid" : "null");
    if (!layers)
        return QStringLiteral("Recording %1").arg(d);
    const int count = layers->rowCount();
    qDebug().noquote() << "[Session::start]   图层数量:" << count;
    for (int i = 0; i < count; ++i) {
        const LayerInfo *layer = layers->layerInfoAt(i);
        qDebug().noquote() << "[Session::start]   图层[" << i << "]:" << (layer ? "valid" : "null");
        if (!layer)
            continue;
        qDebug().noquote() << "[Session::start]   图层[" << i << "] layerType=" << int(layer->layerType());
        if (layer->layerType() != LayerInfo::LayerType_Screen)
            continue;
        qDebug().noquote() << "[Session::start]   Screen图层: sourceRegion=" << layer->sourceRegion()
                           << ", windowName=" << layer->windowName();
        if (layer->sourceRegion().isEmpty())
            return QStringLiteral("Full Screen %1").arg(d);
        // Both values go into one arg() call, which fills the places in a single pass; a window
        // title that itself contains "%2" is not taken for a placeholder.
        if (!layer->windowName().isEmpty())
            return QStringLiteral("Window %1 %2").arg(layer->windowName(), d);
        return QStringLiteral("Custom %1").arg(d);
    }
    return QStringLiteral("Recording %1").arg(d);
}

QList<LayerProperties> RecordProjectDescription::initialLayers(const LayerListModel *layers)
{
    QList<LayerProperties> initial;
    if (!layers)
        return initial;
    const int count = layers->rowCount();
    for (int i = 0; i < count; ++i) {
        const LayerInfo *layer = layers->layerInfoAt(i);
        if (!layer)
            continue;
        LayerProperties props;
        props.layerId = layer->layerId();
        props.layerName = layer->layerName();
        props.layerType = int(layer->layerType());
        props.geometry = layer->geometry();
        props.anchor = layer->anchor();
        props.rotation = layer->rotation();
        props.opacity = layer->opacity();
        props.zIndex = layer->zIndex();
        props.isVisible = layer->isVisible();
        props.cornerRadius = layer->cornerRadius();
        props.screenIndex = layer->screenIndex();
        props.cameraIndex = layer->cameraIndex();
        props.videoSize = layer->videoSize();
        // At the start both regions are the same.
        props.orginSourceRegion = layer->sourceRegion();
        props.sourceRegion = layer->sourceRegion();
        if (layer->layerType() == LayerInfo::LayerType_Screen) {
            // 0 is the whole screen, 1 a region without a window name, 2 a region with one; the
            // tests run in the same order as in projectName. Layers of other types keep the
            // default of LayerProperties.
            props.screenCaptureMode = layer->sourceRegion().isEmpty() ? 0 : (layer->windowName().isEmpty() ? 1 : 2);
            qDebug().noquote() << "[Session] 屏幕模式:" << props.screenCaptureMode << "区域:" << layer->sourceRegion()
                               << layer->windowName();
        }
        initial.append(props);
    }
    qDebug().noquote() << "[Session] 初始图层" << count << "个";
    return initial;
}

// The layer must not be null. A colour needs no file and is taken over at once, while a picture
// passes several early returns that leave the background untouched.
void RecordProjectDescription::copyBackground(const LayerInfo *layer, const QString &sessionFolder,
                                              BackgroundSettings &background)
{
    if (layer->backgroundType() == BackgroundSettings::Color) {
        background.type = BackgroundSettings::Color;
        // Cleared so that the project does not name a picture next to the plain colour.
        background.builtInImageId.clear();
        background.backgroundImagePath.clear();
        background.backgroundColor = layer->backgroundColor();
        background.colorType = 1;
        qDebug().noquote() << "[Session] 纯色背景:" << layer->backgroundColor();
        return;
    }
    QString source = layer->imagePath();
    if (source.isEmpty())
        return;
    // The layer id is generated, so the copy's name cannot leave the session folder.
    const QString destination = QDir(sessionFolder)
                                    .filePath(QStringLiteral("%1.%2").arg(layer->layerId(),
                                                                          QFileInfo(source).suffix()));
    if (QFileInfo::exists(destination))
        return;
    // QFile knows resources by ":/" and not by their URL: "qrc:/images/a.png" loses three
    // characters and becomes ":/images/a.png".
    if (source.startsWith(QLatin1String("qrc:/")))
        source = source.mid(3);
    bool copied = false;
    // The bytes are written to a new file because QFile::copy would pass on the read-only
    // permissions of a resource. An empty resource counts as a failed copy.
    if (source.startsWith(QLatin1String(":/"))) {
        QFile resource(source);
        QFile target(destination);
        if (resource.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly))
            copied = target.write(resource.readAll()) > 0;
    } else {
        copied = QFile::copy(source, destination);
    }
    if (!copied) {
        qWarning().noquote() << "[Session] 复制图片失败:" << source << "->" << destination;
        return;
    }
    // Set only after the copy succeeded, and with the path of the copy, not of the source.
    background.type = layer->backgroundType();
    background.builtInImageId = layer->backgroundId();
    background.backgroundImagePath = destination;
    background.backgroundColor = QStringLiteral("#1E1E1E");
    background.colorType = 1;
    qDebug().noquote() << "[Session] 背景图已复制:" << destination;
}
