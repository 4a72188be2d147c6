// The mixed audio source: the WAV that two recordings are mixed into, its samples at the
// edges of the range, and the temporary file's life in a request.
#include "SubtitleTestSupport.h"

#include "subtitles/AudioMixdown.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/TranscriberLoader.h"
#include "project/RecordMetadata.h"

#include <QtTest>

#include <cstring>

using namespace SubtitleTest;

namespace {
// Upper bound in milliseconds for the polled waits. QTRY_VERIFY_WITH_TIMEOUT goes on as soon as
// its condition holds, so the full time is spent only when a test fails.
constexpr int WaitMs = 20000;

// The scalars are copied from the format chunk as stored, so a test can check that they agree with
// each other. A stereo file's frame count is samples.size() / 2.
struct Wav
{
    int format = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int byteRate = 0;
    QVector<qint16> samples; // interleaved
};

// Reads a RIFF WAVE file's format chunk and 16-bit data; format 0 when it is none.
Wav readWav(const QString &path)
{
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // Walks the chunks from byte 12, just after "RIFF", the size and "WAVE". Chunks with other ids
    // are stepped over, and the loop condition keeps the 8-byte chunk header inside the buffer.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4);
        if (id == "fmt ") {
            // The chunk's body starts 8 bytes after its id, so a field at body offset 12, such as
            // the block alignment, is read at + 20.
            wav.format = u16(at + 8);
            wav.channels = u16(at + 10);
            wav.rate = int(u32(at + 12));
            wav.byteRate = int(u32(at + 16));
            wav.blockAlign = u16(at + 20);
        } else if (id == "data") {
            // Takes the smaller of the declared size and the bytes present, so a data size larger
            // than the file does not make the copy run past the buffer.
            const qsizetype length = std::min(size, bytes.size() - at - 8);
            wav.samples.resize(length / 2);
            std::memcpy(wav.samples.data(), bytes.constData() + at + 8, size_t(wav.samples.size()) * 2);
        }
        // RIFF pads a chunk of odd size with one byte that the size does not count: a size of 5
        // advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return wav;
}
} // namespace

// QtTest runs initTestCase() first, then the other slots in the order declared, each once per row
// of its _data slot. The first four tests call AudioMixdown directly and read the result back with
// readWav(); the last two go through SubtitleGenerator and look at the path that reached the fake
// plug-in. They share one temporary folder and the two recordings, which the tests read but do not
// change.
class TestAudioMixdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheTranscriptionFormat();
    void sumsAndClips_data();
    void sumsAndClips();
    void monoIsInBothChannels();
    void failedMixLeavesNoFile_data();
    void failedMixLeavesNoFile();
    void temporaryMixLivesForOneRequest_data();
    void temporaryMixLivesForOneRequest();
    void mixedSourceWithOneRecording();

private:
    QString make(const QString &name, const QStringList &arguments);
    QStringList mixedFiles(const QString &folder) const;

    QTemporaryDir m_dir;
    QString m_system;
    QString m_microphone;
};

// Appends the output path as ffmpeg's last argument, and the name's extension picks the container.
// A failed run is only logged and the path is returned all the same, so the caller notices it by
// the missing file.
QString TestAudioMixdown::make(const QString &name, const QStringList &arguments)
{
    const QString path = m_dir.filePath(name);
    QString error;
    if (!ffmpeg(arguments + QStringList{path}, &error))
        qWarning().noquote() << error;
    return path;
}

// Matches on the prefix alone, so a leftover counts whatever its unique part or extension is.
QStringList TestAudioMixdown::mixedFiles(const QString &folder) const
{
    return QDir(folder).entryList({QStringLiteral("mixed_audio_*")}, QDir::Files);
}

void TestAudioMixdown::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QVERIFY(m_dir.isValid());
    QVERIFY(preloadPlugin(fakePluginPath()));
    // The two recordings differ in rate, channel count and length, so mixing them has to resample,
    // spread mono to stereo and carry on after the shorter one ends.
    m_system = make(QStringLiteral("system.wav"),
                    {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=2", "-ac", "2"});
    m_microphone = make(QStringLiteral("microphone.wav"),
                        {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=44100:duration=3", "-ac", "1"});
    QVERIFY(QFileInfo::exists(m_system) && QFileInfo::exists(m_microphone));
}

void TestAudioMixdown::writesTheTranscriptionFormat()
{
    const QString output = m_dir.filePath(QStringLiteral("format.wav"));
    QVERIFY(AudioMixdown::mix(m_system, m_microphone, output));
    const Wav wav = readWav(output);
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.channels, 2);
    QCOMPARE(wav.rate, 48000);
    // Two channels of 2 bytes make 4 bytes a frame, and 48000 frames a second of 4 bytes make the
    // 192000 below.
    QCOMPARE(wav.blockAlign, 4);
    QCOMPARE(wav.byteRate, 192000);
    // The longer input's 3 s, with the resampler's tail drained.
    const int frames = int(wav.samples.size() / 2);
    QVERIFY2(std::abs(frames - 144000) <= 1, qPrintable(QString::number(frames)));
    // Past the system audio's end only the microphone is left.
    QVERIFY(std::any_of(wav.samples.begin() + 2 * 100000, wav.samples.end(), [](qint16 s) { return s != 0; }));
}

// Each level is added to itself: 0.6 + 0.6 = 1.2 is beyond full scale and must stop at 32767
// instead of wrapping to a negative value. The negative limit is -32767, not -32768. For 0.25 the
// sum is 0.5, and 0.5 * 32767 = 16383.5 is expected as 16383.
void TestAudioMixdown::sumsAndClips_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("expected");
    QTest::newRow("full scale positive") << "0.6" << 32767;
    QTest::newRow("full scale negative") << "-0.6" << -32767;
    QTest::newRow("within range") << "0.25" << 16383;
}

void TestAudioMixdown::sumsAndClips()
{
    QFETCH(QString, level);
    QFETCH(int, expected);
    // The same constant goes to both channels, so every sample of the mix has one expected value
    // and a fade or gap at either end would show.
    const QString source = QStringLiteral("aevalsrc=%1|%1:s=48000:d=0.5").arg(level);
    const QString dc = make(QStringLiteral("dc%1.wav").arg(level), {"-f", "lavfi", "-i", source});
    const QString output = m_dir.filePath(QStringLiteral("dc-mix%1.wav").arg(level));
    // One file serves as both inputs, which makes the sum exactly twice the level.
    QVERIFY(AudioMixdown::mix(dc, dc, output));
    const Wav wav = readWav(output);
    // Half a second at 48000 Hz is 24000 frames of two samples.
    QCOMPARE(wav.samples.size(), 2 * 24000);
    for (qint16 sample : wav.samples)
        QCOMPARE(int(sample), expected);
}

void TestAudioMixdown::monoIsInBothChannels()
{
    // With silence as the other input, whatever is heard in the mix comes from the mono
    // microphone.
    const QString silence = make(QStringLiteral("silence.wav"),
                                 {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1"});
    const QString output = m_dir.filePath(QStringLiteral("mono.wav"));
    QVERIFY(AudioMixdown::mix(silence, m_microphone, output));
    const Wav wav = readWav(output);
    // The silence lasts 1 s, or 96000 samples, so a longer result shows that the mix did not stop
    // with its first input.
    QVERIFY(wav.samples.size() > 2 * 48000);
    // Guards against a mix of zeros, whose channels would be equal too. The sum needs 64 bits:
    // 144000 frames of up to 32767 can reach about 4.7 billion.
    qint64 energy = 0;
    for (qsizetype i = 0; i + 1 < wav.samples.size(); i += 2) {
        QCOMPARE(wav.samples[i], wav.samples[i + 1]);
        energy += std::abs(int(wav.samples[i]));
    }
    QVERIFY(energy > 0);
}

// The first column is a keyword that the test turns into a path; "system" keeps the good
// recording, so in those rows only the output can be at fault.
void TestAudioMixdown::failedMixLeavesNoFile_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("output");
    QTest::newRow("input without audio") << "video" << "out.wav";
    QTest::newRow("input missing") << "missing" << "out.wav";
    QTest::newRow("output folder missing") << "system" << "no/such/folder/out.wav";
    // Every write fails after the file was opened: a link to a full device.
    QTest::newRow("writes fail") << "system" << "full.wav";
}

void TestAudioMixdown::failedMixLeavesNoFile()
{
    QFETCH(QString, first);
    QFETCH(QString, output);
    QString input = m_system;
    if (first == QLatin1String("video"))
        input = make(QStringLiteral("video.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=64x64:duration=1", "-c:v",
                                                   "libx264", "-preset", "ultrafast"});
    else if (first == QLatin1String("missing"))
        input = m_dir.filePath(QStringLiteral("missing.wav"));
    const QString path = m_dir.filePath(output);
    if (output == QLatin1String("full.wav"))
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    QVERIFY(!AudioMixdown::mix(input, m_microphone, path));
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to show
    // that the link itself was removed.
    QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
}

void TestAudioMixdown::temporaryMixLivesForOneRequest_data()
{
    QTest::addColumn<QString>("ending"); // how the held transcription ends
    QTest::newRow("success") << "release";
    QTest::newRow("failure") << "fail";
    QTest::newRow("cancel") << "cancel";
}

// Holds the transcription to inspect the mixed file while it is in use, then ends the request in
// the row's way and expects the file gone.
void TestAudioMixdown::temporaryMixLivesForOneRequest()
{
    QFETCH(QString, ending);
    TestProject project(m_dir.filePath(QStringLiteral("project-") + ending));
    project.metadata->audioPath = m_system;
    project.metadata->microphonePath = m_microphone;
    const QString models = m_dir.filePath(QStringLiteral("models"));
    QDir().mkpath(models);
    // An empty file is enough: it has to be present under the expected name so that the request
    // does not turn to downloading.
    QFile(models + QStringLiteral("/ggml-base.bin")).open(QIODevice::WriteOnly);
    scriptFake(ending == QLatin1String("fail") ? QStringLiteral("fail:解码失败") : QStringLiteral("hold"));

    // Declared after the project, so it is destroyed first and its raw metadata pointer stays
    // valid for its whole life.
    SubtitleGenerator generator(project.metadata.get());
    generator.setModelStoragePath(models);
    CallbackLog log;
    generator.doGenerate(QStringLiteral("auto"), SubtitleGenerator::WhisperModel_Base,
                         SubtitleGenerator::AudioSource_Mixed, log.onProgress(), log.onSuccess(), log.onFailure(),
                         log.onDownloadProgress(), log.onStateChanged());
    // No event loop has run since the call, so states 1 (mixing) and 2 (model check) are reported
    // before doGenerate() returns.
    QCOMPARE(log.states().mid(0, 2), (QList<int>{1, 2}));
    const QString mixed = fakeConfig().value(QStringLiteral("audioPath")).toString();
    // The failing script does not hold, so there is no moment at which its mixed file could be
    // inspected.
    if (ending != QLatin1String("fail")) {
        QTRY_VERIFY_WITH_TIMEOUT(fakeHolding(), WaitMs);
        const QString used = fakeConfig().value(QStringLiteral("audioPath")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^mixed_audio_[0-9a-f]{8}\\.wav$"))
                    .match(QFileInfo(used).fileName()).hasMatch());
        QCOMPARE(QFileInfo(used).absolutePath(), project.assetFolder);
        QCOMPARE(mixedFiles(project.assetFolder).size(), 1);
        const Wav wav = readWav(used);
        QCOMPARE(wav.format, 1);
        QCOMPARE(wav.channels, 2);
        QCOMPARE(wav.rate, 48000);
        // The file has its full 3 s, 144000 frames give or take one, by the time the plug-in has
        // it.
        QVERIFY(std::abs(int(wav.samples.size() / 2) - 144000) <= 1);
        if (ending == QLatin1String("cancel"))
            generator.cancelSubtitleGeneration();
        else
            QMetaObject::invokeMethod(transcriber(), "release");
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    QCOMPARE(log.successes().size(), ending == QLatin1String("release") ? 1 : 0);
    // Checked as soon as the final callback is in, without waiting for the loader to become idle,
    // so the removal may not lag behind the callback.
    QCOMPARE(mixedFiles(project.assetFolder), QStringList());
    // The loader is shared by the whole process; a task still running would get the next row's
    // request refused.
    QTRY_VERIFY_WITH_TIMEOUT(!TranscriberLoader::instance()->isTaskRunning(), WaitMs);
}

// A mixed request must still work when there is nothing to mix or the mix fails: it hands over one
// of the original recordings and leaves no mixed file.
void TestAudioMixdown::mixedSourceWithOneRecording()
{
    scriptFake(QStringLiteral("complete"));
    const QString models = m_dir.filePath(QStringLiteral("models"));
    QDir().mkpath(models);
    QFile(models + QStringLiteral("/ggml-base.bin")).open(QIODevice::WriteOnly);
    // A video without an audio stream exists as a file, so the mix is attempted and fails, unlike
    // an empty path, which skips mixing.
    const QString noAudio = make(QStringLiteral("no-audio.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=64x64:duration=1",
                                                                  "-c:v", "libx264", "-preset", "ultrafast"});
    struct Case
    {
        QString system;
        QString microphone;
        QString used;
        QList<int> firstStates;
    };
    // Only the microphone: no mixing. A mix that fails: the system audio, after the Mixing state.
    const QList<Case> cases = {{QString(), m_microphone, m_microphone, {2, 4}},
                               {noAudio, m_microphone, noAudio, {1, 2}}};
    for (const Case &c : cases) {
        // Named after the expected recording, which gives the two cases separate project folders.
        TestProject project(m_dir.filePath(QStringLiteral("project-one-") + QFileInfo(c.used).baseName()));
        project.metadata->audioPath = c.system;
        project.metadata->microphonePath = c.microphone;
        SubtitleGenerator generator(project.metadata.get());
        generator.setModelStoragePath(models);
        CallbackLog log;
        generator.doGenerate(QStringLiteral("auto"), SubtitleGenerator::WhisperModel_Base,
                             SubtitleGenerator::AudioSource_Mixed, log.onProgress(), log.onSuccess(),
                             log.onFailure(), log.onDownloadProgress(), log.onStateChanged());
        QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
        QCOMPARE(log.states().mid(0, 2), c.firstStates);
        QCOMPARE(fakeConfig().value(QStringLiteral("audioPath")).toString(), c.used);
        QCOMPARE(mixedFiles(project.assetFolder), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestAudioMixdown)
#include "tst_audio_mixdown.moc"
