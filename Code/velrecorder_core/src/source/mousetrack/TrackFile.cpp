/*
 * Turns a Track into binary or JSON bytes and back again. The binary helpers depend on field order
 * alone, because the stream carries no names or tags, while the JSON helpers look values up by
 * key. Saving builds the complete file in memory and hands it to commitFile; loading reads the
 * complete file before parsing it. The readers do not check which format they were given, so a
 * caller asks detectTrackFormat first and then picks the matching reader.
 */
#include "mousetrack/TrackFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <limits>

namespace MouseTrack {

namespace {

// Shared exit for reads that yield no track. The warning is logged even when the caller passes no
// errorOut, and a successful read never clears errorOut, so an old text in it stays.
std::unique_ptr<Track> readFailed(QString *errorOut, const QString &text)
{
    if (errorOut)
        *errorOut = text;
    qWarning().noquote() << "[Mouse] 轨迹读取失败:" << text;
    return nullptr;
}

// Same contract as readFailed, but returns false so that writers can return its result directly.
bool writeFailed(QString *errorOut, const QString &text)
{
    if (errorOut)
        *errorOut = text;
    qWarning().noquote() << "[Mouse] 写入失败:" << text;
    return false;
}

// Writes through QSaveFile: every write and the final rename are checked.
bool commitFile(QString *errorOut, const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    // QSaveFile collects the data in a temporary file and puts it under the real name only in
    // commit(). Leaving this function earlier discards the temporary file and keeps the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return writeFailed(errorOut, QStringLiteral("Cannot open file: %1").arg(file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The error text is taken before cancelWriting(), so it describes the failed write and not
        // the state after cancelling.
        const QString text = QStringLiteral("Failed to write all data: %1").arg(file.errorString());
        file.cancelWriting();
        return writeFailed(errorOut, text);
    }
    if (!file.commit())
        return writeFailed(errorOut, QStringLiteral("Failed to write all data: %1").arg(file.errorString()));
    return true;
}

// The casts fix the width of each field, and so the file layout: 44 bytes up to the point count,
// then the reserved words fill the header up to 60. The count is a parameter because
// header.pointCount may differ from the number of points actually written. Any change here needs
// the same change in readHeader.
void writeHeader(QDataStream &stream, const TrackHeader &header, uint32_t pointCount)
{
    stream << quint32(header.magic) << quint16(header.version) << quint16(header.screenIndex) << qint32(header.offsetX)
           << qint32(header.offsetY) << quint32(header.width) << quint32(header.height) << qint64(header.startTime)
           << qint64(header.duration) << quint32(pointCount);
    for (uint32_t word : header.reserved)
        stream << quint32(word);
}

// Writes 8 + 2 + 2 + 1 + 1 + 1 + 2 + 1 = 18 bytes without padding. The reader divides the file
// size by kPointBytes, so the fields and that constant must change together.
void writePoint(QDataStream &stream, const TrackPoint &point)
{
    stream << qint64(point.t) << qint16(point.x) << qint16(point.y) << quint8(point.cursor) << quint8(point.event)
           << quint8(point.button) << qint16(point.wheel) << quint8(point.flags);
}

// Mirrors writePoint field by field. It does not check the stream status; readBinaryTrack makes
// sure a whole record is available before calling it.
TrackPoint readPoint(QDataStream &stream)
{
    qint64 t = 0;
    qint16 x = 0, y = 0, wheel = 0;
    quint8 cursor = 0, event = 0, button = 0, flags = 0;
    stream >> t >> x >> y >> cursor >> event >> button >> wheel >> flags;
    TrackPoint point;
    point.t = t;
    point.x = x;
    point.y = y;
    point.cursor = cursor;
    point.event = event;
    point.button = button;
    point.wheel = wheel;
    point.flags = flags;
    return point;
}

} // namespace

// Button, wheel and visibility are written only when they differ from the usual case (no button,
// no wheel, visible), which keeps long tracks smaller. pointFromJson relies on the same convention
// for absent keys.
QJsonObject pointToJson(const TrackPoint &point)
{
    QJsonObject object{{QStringLiteral("t"), qint64(point.t)},
                       {QStringLiteral("x"), point.x},
                       {QStringLiteral("y"), point.y},
                       {QStringLiteral("cursor"), cursorTypeName(point.cursor)},
                       {QStringLiteral("event"), eventTypeName(point.event)}};
    if (point.button != 0)
        object.insert(QStringLiteral("button"), buttonName(point.button));
    if (point.wheel != 0)
        object.insert(QStringLiteral("wheel"), point.wheel);
    // Only bit 0 of the flags reaches JSON, as visibility. Flags of 3 are written without a
    // "visible" key and come back as 1.
    if (!(point.flags & 1))
        object.insert(QStringLiteral("visible"), false);
    return object;
}

// A JSON number as milliseconds, clamped to the 64-bit range (converting a double beyond it
// is undefined).
int64_t jsonTime(const QJsonValue &value)
{
    // 2^63 is exactly representable as a double, while the largest int64_t is not, so the upper
    // test must be >= against this value.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    const double t = value.toDouble();
    if (t >= kLimit)
        return std::numeric_limits<int64_t>::max();
    // Written as a negated comparison so that NaN also ends here and never reaches the cast.
    if (!(t > -kLimit))
        return std::numeric_limits<int64_t>::min();
    // The fraction is dropped toward zero: 12.9 becomes 12.
    return int64_t(t);
}

TrackPoint pointFromJson(const QJsonObject &object)
{
    TrackPoint point;
    point.t = jsonTime(object.value(QStringLiteral("t")));
    point.x = int16_t(object.value(QStringLiteral("x")).toInt());
    point.y = int16_t(object.value(QStringLiteral("y")).toInt());
    point.cursor = cursorTypeFromName(object.value(QStringLiteral("cursor")).toString());
    point.event = eventTypeFromName(object.value(QStringLiteral("event")).toString());
    if (object.contains(QStringLiteral("button")))
        point.button = buttonFromName(object.value(QStringLiteral("button")).toString());
    if (object.contains(QStringLiteral("wheel")))
        point.wheel = int16_t(object.value(QStringLiteral("wheel")).toInt());
    const QJsonValue visible = object.value(QStringLiteral("visible"));
    // Only an explicit false hides the pointer. A missing key, or a value that is not a boolean,
    // counts as visible.
    point.flags = visible.isBool() && !visible.toBool() ? 0 : 1;
    return point;
}

// The magic, the point count and the reserved words have no JSON form. Width and height are
// widened to qint64 because an unsigned 32-bit value may not fit an int.
QJsonObject headerToJson(const TrackHeader &header)
{
    return QJsonObject{
        {QStringLiteral("version"), header.version},
        {QStringLiteral("screen"),
         QJsonObject{{QStringLiteral("index"), header.screenIndex},
                     {QStringLiteral("offset"), QJsonArray{header.offsetX, header.offsetY}},
                     {QStringLiteral("size"), QJsonArray{qint64(header.width), qint64(header.height)}}}},
        {QStringLiteral("recording"),
         QJsonObject{{QStringLiteral("startTime"), qint64(header.startTime)},
                     {QStringLiteral("duration"), qint64(header.duration)}}},
    };
}

// Tolerates missing parts: an absent version becomes 1, absent times become 0, and an offset or
// size array with fewer than two entries leaves the TrackHeader defaults in place.
TrackHeader headerFromJson(const QJsonObject &object)
{
    TrackHeader header;
    header.version = uint16_t(object.value(QStringLiteral("version")).toInt(1));
    const QJsonObject screen = object.value(QStringLiteral("screen")).toObject();
    header.screenIndex = uint16_t(screen.value(QStringLiteral("index")).toInt(0));
    const QJsonArray offset = screen.value(QStringLiteral("offset")).toArray();
    if (offset.size() >= 2) {
        header.offsetX = offset.at(0).toInt();
        header.offsetY = offset.at(1).toInt();
    }
    const QJsonArray size = screen.value(QStringLiteral("size")).toArray();
    if (size.size() >= 2) {
        header.width = uint32_t(size.at(0).toInteger());
        header.height = uint32_t(size.at(1).toInteger());
    }
    const QJsonObject recording = object.value(QStringLiteral("recording")).toObject();
    header.startTime = jsonTime(recording.value(QStringLiteral("startTime")));
    header.duration = jsonTime(recording.value(QStringLiteral("duration")));
    return header;
}

// Reads in exactly the order of writeHeader and validates nothing. The caller must set the byte
// order beforehand and check the stream status and the magic afterwards.
TrackHeader readHeader(QDataStream &stream)
{
    quint32 magic = 0, width = 0, height = 0, pointCount = 0;
    quint16 version = 0, screenIndex = 0;
    qint32 offsetX = 0, offsetY = 0;
    qint64 startTime = 0, duration = 0;
    stream >> magic >> version >> screenIndex >> offsetX >> offsetY >> width >> height >> startTime >> duration >> pointCount;
    TrackHeader header;
    header.magic = magic;
    header.version = version;
    header.screenIndex = screenIndex;
    header.offsetX = offsetX;
    header.offsetY = offsetY;
    header.width = width;
    header.height = height;
    header.startTime = startTime;
    header.duration = duration;
    header.pointCount = pointCount;
    for (uint32_t &word : header.reserved) {
        quint32 value = 0;
        stream >> value;
        word = value;
    }
    return header;
}

std::unique_ptr<Track> readBinaryTrack(QString *errorOut, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readFailed(errorOut, QStringLiteral("Cannot open file: %1").arg(file.errorString()));
    // Read whole and parsed in memory: record by record from the file, every end-of-file test
    // asked the file system for its size, which made a ten-minute track take a noticeable while.
    const QByteArray bytes = file.readAll();
    file.close();
    QDataStream stream(bytes);
    // QDataStream defaults to big-endian, so this has to come before the first read.
    stream.setByteOrder(QDataStream::LittleEndian);
    const TrackHeader header = readHeader(stream);
    // A file shorter than the header leaves the stream in a failed state, so the status test
    // rejects it along with a foreign magic or a newer version.
    if (stream.status() != QDataStream::Ok || header.magic != kTrackMagic || header.version > 1)
        return readFailed(errorOut, QStringLiteral("Invalid file format or version"));

    auto track = std::make_unique<Track>();
    track->header = header;
    // The header's count is not trusted for the allocation: at most what the file can hold.
    const qint64 fits = qMax<qint64>(0, (bytes.size() - kHeaderBytes) / kPointBytes);
    // Example: a 245-byte file holds (245 - 60) / 18 = 10 whole points. If its header claims 12,
    // room for 10 is reserved, the loop stops at point 10 with 5 bytes left, and the track is
    // returned with 10 points.
    track->points.reserve(qsizetype(qMin<qint64>(header.pointCount, fits)));
    for (uint32_t i = 0; i < header.pointCount; ++i) {
        if (stream.atEnd() || stream.device()->bytesAvailable() < kPointBytes) {
            // A record cut short is dropped rather than read with made-up zero fields.
            const QString text = QStringLiteral("Unexpected end of file at point %1").arg(i);
            if (errorOut)
                *errorOut = text;
            // readFailed is not used here because it would return null and lose the points already
            // read. A caller that must tell a complete track from a cut one has to look at
            // errorOut as well as the pointer.
            qWarning().noquote() << "[Mouse] 轨迹读取失败:" << text;
            break;
        }
        track->points.append(readPoint(stream));
    }
    qDebug().noquote() << "[Mouse] 轨迹已读(binary):" << path << "点数:" << track->points.size();
    return track;
}

std::unique_ptr<Track> readJsonTrack(QString *errorOut, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return readFailed(errorOut, QStringLiteral("Cannot open file: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return readFailed(errorOut, QStringLiteral("JSON parse error: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return readFailed(errorOut, QStringLiteral("Invalid JSON structure: expected object"));

    const QJsonObject root = document.object();
    auto track = std::make_unique<Track>();
    track->header = headerFromJson(root);
    const QJsonArray points = root.value(QStringLiteral("points")).toArray();
    track->points.reserve(points.size());
    // Array entries that are not objects are skipped, and a missing "points" array gives a track
    // without points, not an error.
    for (const QJsonValue &value : points)
        if (value.isObject())
            track->points.append(pointFromJson(value.toObject()));
    // Runs after the last append, so that it sees the full list of points.
    track->finalize();
    qDebug().noquote() << "[Mouse] 轨迹已读(JSON):" << path << "点数:" << track->points.size();
    return track;
}

// A name ending in ".json" decides without opening the file. For ".mtrack" the first byte decides,
// so JSON text stored under that name is still recognised. Other names, and files that are empty
// or cannot be opened, count as binary, leaving it to the reader to report the problem.
TrackFormat detectTrackFormat(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return TrackFormat::Json;
    if (!name.endsWith(QLatin1String(".mtrack"), Qt::CaseInsensitive))
        return TrackFormat::Binary;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TrackFormat::Binary;
    const QByteArray head = file.read(4);
    return !head.isEmpty() && (head.at(0) == '{' || head.at(0) == '[') ? TrackFormat::Json : TrackFormat::Binary;
}

bool writeBinaryTrack(QString *errorOut, const Track &track, const QString &path)
{
    QByteArray bytes;
    // Exact final size, so the buffer need not grow: two points take 60 + 2 * 18 = 96 bytes.
    bytes.reserve(kHeaderBytes + track.points.size() * kPointBytes);
    {
        // The inner scope ends the stream and the buffer before bytes is passed on, so nothing
        // still refers to the array while it is being saved.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setByteOrder(QDataStream::LittleEndian);
        writeHeader(stream, track.header, uint32_t(track.points.size()));
        for (const TrackPoint &point : track.points)
            writePoint(stream, point);
    }
    if (!commitFile(errorOut, path, bytes, {}))
        return false;
    qDebug().noquote() << "[Mouse] 轨迹已写:" << path << "点数:" << track.points.size();
    return true;
}

bool writeJsonTrack(QString *errorOut, const Track &track, const QString &path)
{
    QJsonObject root = headerToJson(track.header);
    QJsonArray points;
    for (const TrackPoint &point : track.points)
        points.append(pointToJson(point));
    root.insert(QStringLiteral("points"), points);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!commitFile(errorOut, path, bytes, QIODevice::Text))
        return false;
    qDebug().noquote() << "[Mouse] JSON 已写:" << path << "with" << track.points.size() << "points" << "size:"
                       << bytes.size() << "bytes";
    return true;
}

bool saveTrack(const Track &track, const QString &path, TrackFormat format, QString *errorOut, QString *savedPathOut)
{
    const QString extension = format == TrackFormat::Json ? QStringLiteral(".mtrack.json") : QStringLiteral(".mtrack");
    QString finalPath = path;
    // With the JSON format "clip" becomes "clip.mtrack.json", while "clip.MTRACK.JSON" is kept as
    // it is because case is ignored.
    if (!finalPath.endsWith(extension, Qt::CaseInsensitive))
        finalPath += extension;
    const bool ok = format == TrackFormat::Json ? writeJsonTrack(errorOut, track, finalPath)
                                                : writeBinaryTrack(errorOut, track, finalPath);
    // savedPathOut is set only on success; after a failure it keeps its previous value.
    if (ok && savedPathOut)
        *savedPathOut = finalPath;
    return ok;
}

} // namespace MouseTrack
