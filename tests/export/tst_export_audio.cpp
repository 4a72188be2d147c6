// The export's sound: clip by clip, cut and sped up at constant pitch, muted files left out, one
// AAC stream, a sample counter that keeps every clip at its output time. Fixtures are made with
// ffmpeg at test time: the "system audio" beeps (1 kHz, 100 ms) at the start of every second,
// the "microphone" hums (300 Hz) at 44.1 kHz mono, so resampling runs too.
#include "../encoders/MediaProbe.h"
#include "export/ClipSegment.h"
#include "export/ExportAudioProcessor.h"
#include "project/RecordMetadata.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

bool makeFixtures(const QString &dir)
{
    MediaProbe::run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=10",
         "-af", "volume='if(lt(mod(t,1),0.1),6.4,0)':eval=frame", "-ac", "2", "-c:a", "aac",
         dir + "/system_audio.m4a"});
    MediaProbe::run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=10",
         "-af", "volume=2", "-ac", "1", "-c:a", "aac", dir + "/microphone.m4a"});
    return QFile::exists(dir + "/system_audio.m4a") && QFile::exists(dir + "/microphone.m4a");
}

// Runs the processor the way the export loop does, for the slices at `fps`; returns the file.
QString exportAudio(ExportAudioProcessor &processor, const QString &path, const QList<ClipSlice> &slices, int fps)
{
    AVFormatContext *format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "mp4", path.toUtf8().constData());
    if (!processor.initEncoder(format, 192000) || avio_open(&format->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) < 0
        || avformat_write_header(format, nullptr) < 0) {
        avformat_free_context(format);
        return {};
    }
    const QList<ClipSegment> segments = ClipSegments::build(slices, fps);
    for (const ClipSegment &segment : segments) {
        processor.seek(segment.sourceStartMs, ClipSegments::frameTimeMs(segment.firstFrame, fps));
        for (int64_t frame = segment.firstFrame; frame <= segment.lastFrame; ++frame)
            if (const int64_t ms = ClipSegments::audioChunkMs(segment, frame, fps))
                processor.encodeChunk(ms, segment.speed);
    }
    const bool ok = processor.finish(ClipSegments::totalFrames(segments) * 1000 / fps);
    av_write_trailer(format);
    avio_closep(&format->pb);
    avformat_free_context(format);
    processor.release();
    return ok ? path : QString();
}

// Start times (ms) of the beeps: the envelope rising after at least 150 ms of quiet.
QList<double> onsets(const QVector<float> &mono, int rate = 48000)
{
    QList<double> list;
    int quiet = rate;  // the very start counts as after a quiet stretch
    for (int i = 0; i < mono.size(); ++i) {
        if (std::abs(mono[i]) > 0.3f) {
            if (quiet > rate * 15 / 100)
                list << i * 1000.0 / rate;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return list;
}

double frequencyAround(const QVector<float> &mono, double fromMs, double toMs, int rate = 48000)
{
    const int from = int(fromMs * rate / 1000), to = qMin(int(toMs * rate / 1000), int(mono.size()));
    int crossings = 0, first = -1, last = -1;
    for (int i = from + 1; i < to; ++i)
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

double rms(const QVector<float> &mono, double fromMs, double toMs, int rate = 48000)
{
    const int from = int(fromMs * rate / 1000), to = qMin(int(toMs * rate / 1000), int(mono.size()));
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double(mono[i]) * mono[i];
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

} // namespace

class TestExportAudio : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(makeFixtures(m_dir.path())); }

    void segmentMapping_data()
    {
        QTest::addColumn<QList<ClipSlice>>("slices");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<qint64>>("expected");  // first, last of each segment
        QTest::newRow("speed 2") << QList<ClipSlice>{{0, 10000, 2.0}} << 30 << QList<qint64>{1, 150};
        QTest::newRow("cut") << QList<ClipSlice>{{0, 1000, 1.0}, {5000, 6000, 1.0}} << 30
                             << QList<qint64>{1, 30, 31, 60};
        QTest::newRow("1001 ms rounds up") << QList<ClipSlice>{{0, 1001, 1.0}} << 30 << QList<qint64>{1, 31};
        QTest::newRow("empty and reversed slices skipped")
            << QList<ClipSlice>{{500, 500, 1.0}, {900, 100, 1.0}, {0, 1000, 0.0}, {0, 500, 1.0}} << 10
            << QList<qint64>{1, 5};
    }
    void segmentMapping()
    {
        QFETCH(QList<ClipSlice>, slices);
        QFETCH(int, fps);
        QFETCH(QList<qint64>, expected);
        const QList<ClipSegment> segments = ClipSegments::build(slices, fps);
        QList<qint64> got;
        for (const ClipSegment &s : segments)
            got << s.firstFrame << s.lastFrame;
        QCOMPARE(got, expected);
    }

    // The first frame of a clip shows the clip's first source moment and no frame shows
    // anything at or past its end; sound is taken in whole seconds and the rest at the end.
    void frameTimesStayInsideTheirClip()
    {
        const QList<ClipSegment> cut = ClipSegments::build({{0, 1000, 1.0}, {5000, 6000, 1.0}}, 30);
        QCOMPARE(ClipSegments::sourceTimeMs(cut[1], 31, 30), qint64(5000));
        QCOMPARE(ClipSegments::sourceTimeMs(cut[0], 30, 30), qint64(966));
        QCOMPARE(ClipSegments::frameTimeMs(31, 30), qint64(1000));
        const QList<ClipSegment> fast = ClipSegments::build({{0, 10000, 2.0}}, 30);
        QCOMPARE(ClipSegments::sourceTimeMs(fast[0], 1, 30), qint64(0));
        QCOMPARE(ClipSegments::sourceTimeMs(fast[0], 150, 30), qint64(9933));
        QList<qint64> chunks;
        for (int64_t f = 1; f <= 150; ++f)
            if (const int64_t ms = ClipSegments::audioChunkMs(fast[0], f, 30))
                chunks << f << ms;
        QCOMPARE(chunks, (QList<qint64>{30, 2000, 60, 2000, 90, 2000, 120, 2000, 150, 2000}));
        const QList<ClipSegment> odd = ClipSegments::build({{0, 1001, 1.0}}, 30);
        QCOMPARE(ClipSegments::audioChunkMs(odd[0], 31, 30), qint64(33));
    }

    // A cut from 3 to 5 s and the rest at speed 2: beeps land where the picture shows them,
    // at their own pitch, in the file's one AAC stream, and the sound lasts as the clips say.
    void cutAndSpeedKeepSyncAndPitch()
    {
        ExportAudioProcessor processor;
        QVERIFY(processor.sources().openSystemAudio(m_dir.filePath("system_audio.m4a")));
        const QString path = exportAudio(processor, m_dir.filePath("cut.mp4"), {{0, 3000, 1.0}, {5000, 10000, 2.0}}, 30);
        QVERIFY(!path.isEmpty());
        const QJsonArray streams = MediaProbe::probe(path, QStringLiteral("a"),
            QStringLiteral("stream=codec_name,sample_rate,channels,duration")).value("streams").toArray();
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams[0].toObject().value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(streams[0].toObject().value("sample_rate").toString(), QStringLiteral("48000"));
        QCOMPARE(streams[0].toObject().value("channels").toInt(), 2);
        const QByteArray count = MediaProbe::run("ffprobe", {"-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", path});
        QCOMPARE(count.trimmed().split('\n').size(), 1);

        const QVector<float> mono = MediaProbe::decodeAudioMono(path);
        const double lengthMs = mono.size() * 1000.0 / 48000;
        QVERIFY2(std::abs(lengthMs - 5500) <= 34, qPrintable(QString::number(lengthMs)));
        const QList<double> got = onsets(mono);
        const QList<double> want = {0, 1000, 2000, 3000, 3500, 4000, 4500, 5000};
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < want.size(); ++i)
            QVERIFY2(std::abs(got[i] - want[i]) <= 33, qPrintable(QStringLiteral("beep %1 at %2 ms").arg(i).arg(got[i])));
        QVERIFY(std::abs(frequencyAround(mono, 1010, 1090) - 1000) < 30);
        const double fast = frequencyAround(mono, 4005, 4040);
        QVERIFY2(std::abs(fast - 1000) < 50, qPrintable(QString::number(fast)));
    }

    // Many short clips at changing speeds: the counter ends exactly at the video's end.
    void manyClipsDoNotDrift()
    {
        ExportAudioProcessor processor;
        QVERIFY(processor.sources().openSystemAudio(m_dir.filePath("system_audio.m4a")));
        QList<ClipSlice> slices;
        for (int i = 0; i < 9; ++i)
            slices << ClipSlice{i * 1000 + 37, i * 1000 + 871, i % 2 ? 1.5 : 1.0};
        const QList<ClipSegment> segments = ClipSegments::build(slices, 30);
        const QString path = exportAudio(processor, m_dir.filePath("many.mp4"), slices, 30);
        QVERIFY(!path.isEmpty());
        const int64_t endMs = ClipSegments::totalFrames(segments) * 1000 / 30;
        const QVector<float> mono = MediaProbe::decodeAudioMono(path);
        QVERIFY2(std::abs(mono.size() - endMs * 48) <= 1024, qPrintable(QString::number(mono.size())));
        // Each clip starts 37 ms into a beep and is quiet after its tail, so every clip start is
        // heard exactly once, at the clip's output time.
        const QList<double> got = onsets(mono);
        QCOMPARE(got.size(), segments.size());
        for (int i = 0; i < segments.size(); ++i)
            QVERIFY2(std::abs(got[i] - ClipSegments::frameTimeMs(segments[i].firstFrame, 30)) <= 33,
                     qPrintable(QStringLiteral("clip %1 at %2").arg(i).arg(got[i])));
    }

    void mutes_data()
    {
        QTest::addColumn<bool>("muteSystem");
        QTest::addColumn<bool>("muteMicrophone");
        QTest::newRow("both") << false << false;
        QTest::newRow("system muted") << true << false;
        QTest::newRow("microphone muted") << false << true;
        QTest::newRow("all muted") << true << true;
    }
    void mutes()
    {
        QFETCH(bool, muteSystem);
        QFETCH(bool, muteMicrophone);
        RecordMetadata metadata;
        metadata.audioPath = m_dir.filePath("system_audio.m4a");
        metadata.microphonePath = m_dir.filePath("microphone.m4a");
        metadata.muteSystemAudio = muteSystem;
        metadata.muteMicrophone = muteMicrophone;
        ExportAudioProcessor processor;
        QCOMPARE(processor.sources().open(metadata), !(muteSystem && muteMicrophone));
        if (muteSystem && muteMicrophone)
            return;  // no source: the export adds no audio stream
        const QString path = exportAudio(processor, m_dir.filePath("mute.mp4"), {{0, 2000, 1.0}}, 30);
        QVERIFY(!path.isEmpty());
        const QVector<float> mono = MediaProbe::decodeAudioMono(path);
        const double beep = rms(mono, 1010, 1090);   // system audio only sounds here
        const double hum = rms(mono, 1300, 1900);    // microphone only sounds here
        QCOMPARE(beep > 0.4, !muteSystem);
        QCOMPARE(hum > 0.1, !muteMicrophone);
        if (!muteMicrophone) {
            const double hz = frequencyAround(mono, 1300, 1900);
            QVERIFY2(std::abs(hz - 300) < 10, qPrintable(QString::number(hz)));
        }
    }

    void failuresAreReported()
    {
        ExportAudioProcessor processor;
        QVERIFY(!processor.initEncoder(nullptr, 192000));
        QVERIFY(processor.failed());
        QCOMPARE(processor.lastError(), QStringLiteral("输出格式上下文未设置"));
        ExportAudioProcessor empty;
        AVFormatContext *format = nullptr;
        avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr);
        QVERIFY(!empty.initEncoder(format, 192000));
        QCOMPARE(empty.lastError(), QStringLiteral("没有可用的音频源"));
        QCOMPARE(format->nb_streams, 0u);
        avformat_free_context(format);
        ExportAudioSource source;
        QString error;
        QVERIFY(!source.open(m_dir.filePath("missing.m4a"), &error));
        QVERIFY(error.contains("missing.m4a"));
    }
};

QTEST_GUILESS_MAIN(TestExportAudio)
#include "tst_export_audio.moc"
