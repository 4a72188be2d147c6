/*
 * Keeps a project's values in memory and converts them to and from the JSON project file. Loading
 * parses the text, lets fromJson fill the fields and the three list models, and then remembers
 * which file was read; saving turns the same state back into JSON and writes it to the path that
 * projectFilePath chooses. Asset paths derive from projectFolder and sessionId, so both need to be
 * set before a path is resolved or a new project is saved. The zoom and layer methods edit this
 * state directly and write nothing to disk until save is called.
 */
#include "RecordMetadata.h"

#include "common/AtomicFileWrite.h"
#include "project/CameraClipListModel.h"
#include "project/JsonForm.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Written to each saved file. fromJson asks only that the key exists and does not compare its
// value.
const QString kVersion = QStringLiteral("1.0");

template <typename Record, typename ToJson>
QJsonArray toArray(const QList<Record> &records, ToJson toJson)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(toJson(record));
    return array;
}

// An element that is not an object reads as an empty object: all its members take their
// absent values.
template <typename FromJson>
auto fromArray(const QJsonValue &value, FromJson fromJson)
{
    // The record type is whatever the given reader returns. A value that is not an array gives an
    // empty list.
    QList<decltype(fromJson(QJsonObject()))> records;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        records.append(fromJson(element.toObject()));
    return records;
}

} // namespace

// The three models exist from construction on, so toJson and fromJson use them without a test.
RecordMetadata::RecordMetadata(QObject *parent)
    : QObject(parent)
    , m_videoClipListModel(std::make_shared<VideoClipListModel>(this))
    , m_zoomEventListModel(std::make_shared<ZoomEventListModel>(this))
    , m_cameraClipListModel(std::make_shared<CameraClipListModel>(this))
{
}

RecordMetadata::~RecordMetadata() = default;

QString RecordMetadata::projectFilePath() const
{
    // The loaded path holds only while folder and id are those seen by load. With "/p/copy.kwtp"
    // holding the id "abc", saving goes to "/p/copy.kwtp"; once sessionId becomes "xyz", it goes
    // to "/p/xyz.kwtp".
    if (!m_loadedFilePath.isEmpty() && projectFolder == m_loadedFolder
        && sessionId == m_loadedSessionId) {
        return m_loadedFilePath;
    }
    return QDir(projectFolder).filePath(QStringLiteral("%1.kwtp").arg(sessionId));
}

QString RecordMetadata::assetPath() const
{
    return QDir(projectFolder).filePath(QStringLiteral("assets/%1").arg(sessionId));
}

QString RecordMetadata::resolveAssetFile(const QString &path) const
{
    // An empty path stays empty; joined to the folder it would name the assets folder itself and
    // no longer read as "no file".
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QDir(assetPath()).filePath(path);
}

bool RecordMetadata::holdsPath(const QString &path) const
{
    // The canonical path is empty when the project folder does not exist, and then nothing can lie
    // in it.
    const QString root = QFileInfo(projectFolder).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return false;
    // The deepest part that exists decides where the rest is created; a link (even a broken
    // one) in the part that does not exist would lead anywhere.
    QFileInfo existing(QDir::cleanPath(QDir(projectFolder).absoluteFilePath(path)));
    // Climbs one folder at a time. For "assets/s/new.mp4" in "/p" with only "/p/assets" present,
    // it stops at "/p/assets". A broken link does not count as existing, so it is tested by
    // itself; the root test guarantees that the loop ends.
    while (!existing.exists()) {
        if (existing.isSymLink() || existing.isRoot())
            return false;
        existing.setFile(existing.absolutePath());
    }
    const QString target = existing.canonicalFilePath();
    // The added slash makes the match end at a folder name: without it "/p2/a" would count as
    // inside "/p".
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

bool RecordMetadata::save()
{
    // Path and text are both taken from the current fields, so a changed folder or id moves the
    // file as well.
    const QString path = projectFilePath();
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    QString error;
    switch (AtomicFileWrite::write(path, text, &error)) {
    case AtomicFileWrite::OpenFailed:
        qWarning() << "无法打开元数据文件进行写入:" << path;
        return false;
    case AtomicFileWrite::WriteFailed:
        qWarning() << "[Meta] 写入元数据文件失败:" << path << error;
        return false;
    case AtomicFileWrite::Written:
        break;
    }
    qDebug() << "[Meta] 已保存:" << path;
    // Emitted only after the write has succeeded, so a receiver can already read the new file.
    emit saved();
    return true;
}

bool RecordMetadata::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "无法打开元数据文件:" << path;
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "JSON 解析错误:" << error.errorString();
        return false;
    }
    // A valid document that is an array gives an empty object here, which fromJson refuses because
    // "version" is absent.
    if (!fromJson(document.object()))
        return false;

    // Set only once the content is accepted, so a failed load leaves the fields and the remembered
    // file as they were. All of it comes before loaded() is emitted, so receivers can resolve
    // asset paths at once.
    const QFileInfo info(path);
    projectFolder = info.absolutePath();
    m_loadedFilePath = info.absoluteFilePath();
    m_loadedFolder = projectFolder;
    m_loadedSessionId = sessionId;
    qDebug() << "[Meta] 已加载:" << path << "根目录:" << projectFolder;
    emit loaded();
    return true;
}

QJsonObject RecordMetadata::toJson() const
{
    QJsonObject layerVideos;
    for (auto it = layerVideoPaths.cbegin(); it != layerVideoPaths.cend(); ++it)
        layerVideos.insert(it.key(), it.value());
    // JSON keys are text: screen index 2 is written as "2", and fromJson turns it back with toInt.
    QJsonObject mouseTracks;
    for (auto it = mouseTrackPaths.cbegin(); it != mouseTrackPaths.cend(); ++it)
        mouseTracks.insert(QString::number(it.key()), it.value());

    QJsonObject json {
        { QStringLiteral("version"), kVersion },
        { QStringLiteral("sessionId"), sessionId },
        { QStringLiteral("canvasSize"), JsonForm::fromSize(canvasSize) },
        { QStringLiteral("frameRate"), frameRate },
        { QStringLiteral("canvasPadding"), canvasPadding },
        { QStringLiteral("canvasRatio"), canvasRatio },
        { QStringLiteral("startTime"), startTime.toString(Qt::ISODate) },
        { QStringLiteral("endTime"), endTime.toString(Qt::ISODate) },
        { QStringLiteral("duration"), duration },
        { QStringLiteral("initialLayers"),
          toArray(initialLayers, [](const LayerProperties &l) { return l.toJson(); }) },
        { QStringLiteral("events"), toArray(events, [](const LayerEvent &e) { return e.toJson(); }) },
        { QStringLiteral("layerVideoPaths"), layerVideos },
        { QStringLiteral("mouseTrackPaths"), mouseTracks },
        { QStringLiteral("muteSystemAudio"), muteSystemAudio },
        { QStringLiteral("muteMicrophone"), muteMicrophone },
        { QStringLiteral("background"), background.toJson() },
        { QStringLiteral("cursorStyleId"), cursorStyleId },
        { QStringLiteral("cursorScale"), double(cursorScale) },
        { QStringLiteral("renderMouse"), renderMouse },
        { QStringLiteral("screenAnimationStyle"), screenAnimationStyle },
        { QStringLiteral("cursorAnimationStyle"), cursorAnimationStyle },
        { QStringLiteral("clickEffectType"), clickEffectType },
        { QStringLiteral("layerShadow"), double(layerShadow) },
        { QStringLiteral("subtitle"), subtitle.toJson() },
        { QStringLiteral("zoomEvents"),
          toArray(m_zoomEventListModel->records(), [](const ZoomEvent &z) { return z.toJson(); }) },
        { QStringLiteral("slices"),
          toArray(m_videoClipListModel->records(), [](const VideoClip &v) { return v.toJson(); }) },
        { QStringLiteral("cameraClips"),
          toArray(m_cameraClipListModel->records(), [](const CameraClip &c) { return c.toJson(); }) },
    };
    // These four keys are left out when empty; fromJson reads an absent key as an empty string, so
    // the round trip gives the same value.
    if (!audioPath.isEmpty())
        json.insert(QStringLiteral("audioPath"), audioPath);
    if (!microphonePath.isEmpty())
        json.insert(QStringLiteral("microphonePath"), microphonePath);
    if (!thumbnailPath.isEmpty())
        json.insert(QStringLiteral("thumbnailPath"), thumbnailPath);
    if (!projectName.isEmpty())
        json.insert(QStringLiteral("projectName"), projectName);
    return json;
}

bool RecordMetadata::isPlainSessionId(const QString &sessionId)
{
    // Both separators are refused on every platform, so an id is accepted or refused alike
    // wherever the project is opened.
    return !sessionId.isEmpty() && sessionId != QLatin1String(".")
        && sessionId != QLatin1String("..") && !sessionId.contains(QLatin1Char('/'))
        && !sessionId.contains(QLatin1Char('\\')) && !sessionId.contains(QChar(0));
}

bool RecordMetadata::fromJson(const QJsonObject &json)
{
    // Both refusals come before the first assignment; that order is what leaves the object
    // unchanged on failure.
    if (!json.contains(QLatin1String("version")) || !json.contains(QLatin1String("sessionId"))) {
        qWarning() << "无效的元数据格式";
        return false;
    }
    auto value = [&json](const char *key) { return json.value(QLatin1String(key)); };

    // The session id names the assets folder; a path there would put it outside the project.
    if (!isPlainSessionId(value("sessionId").toString())) {
        qWarning() << "无效的元数据格式";
        return false;
    }
    sessionId = value("sessionId").toString();
    // Read before the camera clips, whose reader needs the canvas size.
    canvasSize = JsonForm::toSize(value("canvasSize"));
    frameRate = value("frameRate").toInt(30);
    // Numbers out of range are clamped, not refused: 50 becomes 35 and -4 becomes 0.
    canvasPadding = qBound(0, value("canvasPadding").toInt(0), 35);
    canvasRatio = value("canvasRatio").toInt(1);
    startTime = QDateTime::fromString(value("startTime").toString(), Qt::ISODate);
    endTime = QDateTime::fromString(value("endTime").toString(), Qt::ISODate);
    // Read as a 64-bit integer, as the field is one; toInt would not hold a larger count.
    duration = value("duration").toInteger(0);
    initialLayers = fromArray(value("initialLayers"), &LayerProperties::fromJson);
    events = fromArray(value("events"), &LayerEvent::fromJson);

    // Emptied first, since inserting alone would mix in entries from a project read earlier into
    // this object.
    layerVideoPaths.clear();
    const QJsonObject layerVideos = value("layerVideoPaths").toObject();
    for (auto it = layerVideos.constBegin(); it != layerVideos.constEnd(); ++it)
        layerVideoPaths.insert(it.key(), it.value().toString());
    mouseTrackPaths.clear();
    const QJsonObject mouseTracks = value("mouseTrackPaths").toObject();
    for (auto it = mouseTracks.constBegin(); it != mouseTracks.constEnd(); ++it)
        mouseTrackPaths.insert(it.key().toInt(), it.value().toString());

    audioPath = value("audioPath").toString();
    microphonePath = value("microphonePath").toString();
    muteSystemAudio = value("muteSystemAudio").toBool(false);
    muteMicrophone = value("muteMicrophone").toBool(false);
    // Without a "background" object the current settings stay; the same goes for "subtitle" below.
    if (value("background").isObject())
        background = BackgroundSettings::fromJson(value("background").toObject());
    // The values for absent keys here are not always the member initialisers: a file without
    // "cursorScale" gets 3, while a new object starts at 1, and "layerShadow" gets 0.2 instead of
    // 0.5.
    cursorStyleId = value("cursorStyleId").toString(QStringLiteral("0"));
    cursorScale = qBound(1.0f, float(value("cursorScale").toDouble(3.0)), 8.0f);
    renderMouse = value("renderMouse").toBool(true);
    screenAnimationStyle = value("screenAnimationStyle").toInt(0);
    cursorAnimationStyle = value("cursorAnimationStyle").toInt(1);
    clickEffectType = value("clickEffectType").toInt(0);
    layerShadow = qBound(0.0f, float(value("layerShadow").toDouble(0.2)), 1.0f);
    thumbnailPath = value("thumbnailPath").toString();
    projectName = value("projectName").toString();
    if (value("subtitle").isObject())
        subtitle = SubtitleSettings::fromJson(value("subtitle").toObject());

    // setRecords is called even for a missing key, with an empty list, so the lists of an earlier
    // project do not remain.
    m_zoomEventListModel->setRecords(fromArray(value("zoomEvents"), &ZoomEvent::fromJson));
    m_videoClipListModel->setRecords(fromArray(value("slices"), &VideoClip::fromJson));
    const QSize canvas = canvasSize;
    m_cameraClipListModel->setRecords(fromArray(value("cameraClips"), [canvas](const QJsonObject &o) {
        return CameraClip::fromJson(o, canvas);
    }));
    return true;
}

void RecordMetadata::beginZoomEvent(qint64 timestampMs, double zoom)
{
    if (!m_zoomEventListModel)
        return;
    for (const ZoomEvent &event : m_zoomEventListModel->records()) {
        // A negative start marks an event without a valid place in time; it neither blocks a new
        // one nor is closed by endZoomEvent.
        if (event.startMs() < 0)
            continue;
        // A negative end means still open, which blocks a new event at whatever time. Both ends of
        // a closed event count as covered: with 1000 to 3000, a press at 3000 is ignored and one
        // at 3001 opens a new event.
        if (event.endMs() < 0 || (event.startMs() <= timestampMs && timestampMs <= event.endMs()))
            return;
    }
    ZoomEvent event;
    event.setStartMs(timestampMs);
    // Leaves the event open until endZoomEvent fills in the end.
    event.setEndMs(-1);
    event.setZooms(zoom);
    event.setIsActive(true);
    m_zoomEventListModel->addZoomEvent(event);
}

void RecordMetadata::endZoomEvent(qint64 timestampMs)
{
    if (!m_zoomEventListModel)
        return;
    // Searches from the last row, so the open event nearest the end of the list is closed; with
    // none open nothing happens. The end is written through the reference, into the list's own
    // record.
    for (int row = m_zoomEventListModel->count() - 1; row >= 0; --row) {
        ZoomEvent &event = m_zoomEventListModel->eventAt(row);
        if (event.startMs() >= 0 && event.endMs() < 0) {
            event.setEndMs(timestampMs);
            return;
        }
    }
}

// The record is stored as given, and its own layerId is not set from the argument. The two need to
// match for a later call with the same id to find it again.
void RecordMetadata::upsertLayer(const QString &layerId, const LayerProperties &layer)
{
    if (layerId.isEmpty())
        return;
    for (LayerProperties &existing : initialLayers) {
        if (existing.layerId == layerId) {
            existing = layer;
            return;
        }
    }
    initialLayers.append(layer);
}

// Returns a copy, so a change to it reaches the project only when it is handed back through
// upsertLayer.
LayerProperties RecordMetadata::cameraLayer() const
{
    for (const LayerProperties &layer : initialLayers) {
        if (layer.layerType == 1)
            return layer;
    }
    // This record has an empty layerId and layerType 0, so a caller has to set both before storing
    // it as a camera layer.
    return LayerProperties();
}
