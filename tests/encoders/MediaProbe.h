#pragma once

// Reads back what the encoders wrote, with FFmpeg's own command-line tools.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace MediaProbe {

inline QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// ffprobe's JSON for the first stream of `type` ("v" or "a") with the given entries.
inline QJsonObject probe(const QString &path, const QString &type, const QString &entries)
{
    const QByteArray out = run(QStringLiteral("ffprobe"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                type + QStringLiteral(":0"), QStringLiteral("-show_entries"), entries,
                                QStringLiteral("-of"), QStringLiteral("json"), path});
    return QJsonDocument::fromJson(out).object();
}

inline QList<qint64> packetPts(const QString &path)
{
    QList<qint64> list;
    const QJsonArray packets = probe(path, QStringLiteral("v"), QStringLiteral("packet=pts"))
                                   .value(QStringLiteral("packets")).toArray();
    for (const QJsonValue &packet : packets)
        list << packet.toObject().value(QStringLiteral("pts")).toVariant().toLongLong();
    return list;
}

// End time in seconds of the first stream of `type` ("v" or "a"): the latest packet end.
inline double streamEnd(const QString &path, const QString &type)
{
    const QJsonArray packets = probe(path, type, QStringLiteral("packet=pts_time,duration_time"))
                                   .value(QStringLiteral("packets")).toArray();
    double end = -1;
    for (const QJsonValue &packet : packets) {
        const QJsonObject p = packet.toObject();
        end = qMax(end, p.value(QStringLiteral("pts_time")).toString().toDouble()
                            + p.value(QStringLiteral("duration_time")).toString().toDouble());
    }
    return end;
}

// Frame `index` of the first video stream as raw yuv420p, without any conversion.
inline QByteArray decodeVideoFrame(const QString &path, int index)
{
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
                QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-vsync"), QStringLiteral("0"),
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-")});
}

inline int decodedVideoFrames(const QString &path)
{
    const QByteArray out = run(QStringLiteral("ffprobe"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"),
                                QStringLiteral("default=nw=1:nk=1"), path});
    return out.trimmed().isEmpty() ? -1 : out.trimmed().toInt();
}

// Samples of the first audio stream that lie before time 0: the encoder's priming, which the
// fragmented file keeps at negative time stamps instead of in an edit list.
inline int audioPrimingSamples(const QString &path, int rate)
{
    const QJsonObject info = probe(path, QStringLiteral("a"), QStringLiteral("stream=start_time"));
    const double start = info.value(QStringLiteral("streams")).toArray().first().toObject()
                             .value(QStringLiteral("start_time")).toString().toDouble();
    return start < 0 ? qRound(-start * rate) : 0;
}

// The whole first audio stream decoded to mono float samples at its own rate.
inline QVector<float> decodeAudioMono(const QString &path)
{
    const QByteArray out = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
                                QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    QVector<float> samples(out.size() / int(sizeof(float)));
    memcpy(samples.data(), out.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

} // namespace MediaProbe
