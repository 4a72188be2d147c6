#pragma once

#include "mousetrack/MouseTrackTypes.h"

#include <QJsonObject>

#include <memory>

class QDataStream;

// Reading and writing mouse tracks: ".mtrack" (little-endian binary, a 60-byte header and
// 18-byte points) and ".mtrack.json". Free functions without shared state, usable on any thread.
// Failures return null/false with an English text in `errorOut` and a "[Mouse]" warning.
namespace MouseTrack {

VELRECORDER_CORE_EXPORT QJsonObject pointToJson(const TrackPoint &point);
VELRECORDER_CORE_EXPORT TrackPoint pointFromJson(const QJsonObject &object);
VELRECORDER_CORE_EXPORT QJsonObject headerToJson(const TrackHeader &header);
VELRECORDER_CORE_EXPORT TrackHeader headerFromJson(const QJsonObject &object);

// The 60 header bytes from a little-endian stream.
VELRECORDER_CORE_EXPORT TrackHeader readHeader(QDataStream &stream);

// A truncated binary file gives the points read so far together with an error text.
VELRECORDER_CORE_EXPORT std::unique_ptr<Track> readBinaryTrack(QString *errorOut, const QString &path);
VELRECORDER_CORE_EXPORT std::unique_ptr<Track> readJsonTrack(QString *errorOut, const QString &path);
VELRECORDER_CORE_EXPORT TrackFormat detectTrackFormat(const QString &path);

// Both writers replace the file atomically: the old content survives any failure.
VELRECORDER_CORE_EXPORT bool writeBinaryTrack(QString *errorOut, const Track &track, const QString &path);
VELRECORDER_CORE_EXPORT bool writeJsonTrack(QString *errorOut, const Track &track, const QString &path);
// Appends the format's extension unless the path ends with it; reports the final path.
VELRECORDER_CORE_EXPORT bool saveTrack(const Track &track, const QString &path, TrackFormat format, QString *errorOut,
                                       QString *savedPathOut);

} // namespace MouseTrack
