// The recording audio encoder: any capture format in, AAC 48 kHz stereo out, exact frames cut
// from a FIFO, time stamps from the samples encoded, pauses leave no gap.
#include "MediaProbe.h"
#include "recording/AudioEncoder.h"
#include "recording/PcmLayout.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Test signal for every block: a 997 Hz sine peaking at half of full scale. The limits further
// down are worked out from these two numbers, so changing either one moves the expected levels and
// crossings.
constexpr double kTone = 997.0;
constexpr double kAmplitude = 0.5;

// Every format built here is stereo. The helpers below take the byte width from bits and the
// channel order from planar.
AudioFormat makeFormat(int rate, int bits, bool isFloat, bool planar)
{
    AudioFormat format;
    format.sampleRate = rate;
    format.channels = 2;
    format.bitsPerSample = bits;
    format.isFloat = isFloat;
    format.isNonInterleaved = planar;
    return format;
}

// Writes one sample of bitsPerSample / 8 bytes at `at`, which must have room for it. The value has
// to lie within -1 to 1, because nothing is clamped. A width without a case writes nothing.
void putSample(char *at, const AudioFormat &format, double value)
{
    switch (format.bitsPerSample) {
    // Unsigned 8-bit audio is silent at 128, not 0, so 0.5 becomes 64 + 128 = 192 and the full
    // range maps to 1 to 255.
    case 8: *reinterpret_cast<uint8_t *>(at) = uint8_t(qRound(value * 127.0) + 128); break;
    case 16: *reinterpret_cast<int16_t *>(at) = int16_t(qRound(value * 32767.0)); break;
    case 24: {
        // There is no 3-byte integer type, so the value is split by hand, low byte first. For
        // example 0.5 rounds to 4194304 = 0x400000 and is stored as 00 00 40. The top byte carries
        // the sign.
        const qint32 v = qint32(std::lround(value * 8388607.0));
        at[0] = char(v & 0xff);
        at[1] = char((v >> 8) & 0xff);
        at[2] = char((v >> 16) & 0xff);
        break;
    }
    case 32:
        // This is the only width where isFloat decides the layout: 4 bytes can hold a float or an
        // integer. The integer is scaled in double, since a float cannot represent 2147483647
        // exactly.
        if (format.isFloat)
            *reinterpret_cast<float *>(at) = float(value);
        else
            *reinterpret_cast<qint32 *>(at) = qint32(std::lround(value * 2147483647.0));
        break;
    case 64: *reinterpret_cast<double *>(at) = value; break;
    }
}

// `samples` frames of a sine continuing from sample `start`, in the format's own layout.
AudioData sineBlock(const AudioFormat &format, qint64 start, int samples, double frequency)
{
    // The phase comes from start + i and not from a running angle, so blocks join without a jump
    // as long as each start is the previous start plus its sample count. All channels carry the
    // same value.
    AudioData block;
    block.format = format;
    block.frameCount = samples;
    const int bytes = format.bitsPerSample / 8;
    block.data = QByteArray(qsizetype(samples) * format.channels * bytes, '\0');
    for (int i = 0; i < samples; ++i) {
        const double value = kAmplitude * std::sin(2.0 * M_PI * frequency * double(start + i) / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            // Planar data holds one whole channel after the other, interleaved data alternates
            // channels. With 480 stereo samples, sample 100 of channel 1 is at index 480 + 100 =
            // 580 when planar and at 2 * 100 + 1 = 201 when interleaved.
            const qsizetype index = format.isNonInterleaved ? qsizetype(c) * samples + i : qsizetype(i) * format.channels + c;
            putSample(block.data.data() + index * bytes, format, value);
        }
    }
    return block;
}

// Pushes `seconds` of sine in 10 ms blocks, keeping the queue short the way a real-time capture does.
qint64 pushSine(AudioEncoder &encoder, const AudioFormat &format, qint64 start, double seconds, double frequency)
{
    // 10 ms of samples: 441 at 44.1 kHz, 480 at 48 kHz.
    const int block = format.sampleRate / 100;
    const qint64 total = qint64(seconds * format.sampleRate);
    for (qint64 done = 0; done < total; done += block) {
        // Without this wait the loop would produce blocks much faster than real time and could
        // fill the queue. It has no timeout, so it ends only when the encoder takes blocks out;
        // call this on a started encoder.
        while (encoder.pendingBlocks() > AudioEncoder::kMaxQueuedBlocks / 2)
            QThread::msleep(1);
        // The last block is shortened so that exactly `total` samples are pushed.
        const int n = int(qMin<qint64>(block, total - done));
        encoder.pushAudio(sineBlock(format, start + done, n, frequency), start + done);
    }
    // The sample position after the last one pushed. Passing it as the next `start` continues the
    // sine in phase.
    return start + total;
}

// Energy of one frequency (Goertzel), normalised by the sample count.
double toneEnergy(const QVector<float> &samples, int from, int to, double frequency, int rate)
{
    // The range is from inclusive to `to` exclusive; it must not be empty and must lie inside
    // `samples`, so the callers check the length first.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (int i = from; i < to; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Dividing by the count twice makes the result independent of the length: a sine of amplitude
    // A at this frequency gives about A * A / 4, so 0.5 gives 0.0625.
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(to - from) / double(to - from);
}

AudioEncoderConfig configFor(const QString &path)
{
    AudioEncoderConfig config;
    config.outputPath = path;
    return config;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself but fills
// the table of rows for the slot with the same name, which then runs once per row.
class TestAudioEncoder : public QObject
{
    Q_OBJECT

private slots:
    void encodesSineWithPause_data();
    void encodesSineWithPause();
    void sampleFormats_data();
    void sampleFormats();
    void formatChangeMidRecording();
    void shortPacketsSurviveABurst();
    void planarLayout();
    void refusals();
};

void TestAudioEncoder::encodesSineWithPause_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<bool>("planar");
    // This row needs both resampling to 48 kHz and interleaving; the next one already has the
    // output's rate and layout.
    QTest::newRow("44.1 kHz planar float") << 44100 << 32 << true << true;
    QTest::newRow("48 kHz s16") << 48000 << 16 << false << false;
}

void TestAudioEncoder::encodesSineWithPause()
{
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(bool, isFloat);
    QFETCH(bool, planar);
    const AudioFormat format = makeFormat(rate, bits, isFloat, planar);
    QTemporaryDir dir;
    // The temporary directory starts empty, so the encoder has to create the "assets" folder
    // itself for this to succeed.
    const QString path = dir.filePath(QStringLiteral("assets/system_audio.m4a"));

    AudioEncoder encoder;
    QSignalSpy initSpy(&encoder, &AudioEncoder::initialized);
    QSignalSpy finishedSpy(&encoder, &AudioEncoder::encodingFinished);
    QVERIFY(encoder.initialize(configFor(path), format));
    QCOMPARE(initSpy.first().at(1).toString(), QStringLiteral("AAC"));
    QVERIFY(encoder.start());

    // 4 s, a 2 s pause whose (different) tone must not appear, then 6 s continuing the phase.
    qint64 position = pushSine(encoder, format, 0, 4.0, kTone);
    // The queue is emptied first, so the expected length does not depend on what pause() does with
    // blocks still waiting.
    while (encoder.pendingBlocks() > 0)
        QThread::msleep(2);
    encoder.pause();
    // The returned position is dropped on purpose: `position` stays at the 4 s mark, and the tone
    // after resume() continues from there.
    pushSine(encoder, format, 0, 2.0, 3000.0);
    encoder.resume();
    position = pushSine(encoder, format, position, 6.0, kTone);
    encoder.stop();
    // Checked right after stop() without running an event loop, so the signal must have been
    // emitted by the time stop() returns. The file is read only after that.
    QCOMPARE(finishedSpy.count(), 1);

    const QJsonObject info = MediaProbe::probe(path, QStringLiteral("a"),
                                               QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate"));
    const QJsonObject stream = info.value(QStringLiteral("streams")).toArray().first().toObject();
    // ffprobe writes the sample rate and bit rate as JSON strings but the channel count as a
    // number, hence the different conversions.
    QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    QCOMPARE(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    QCOMPARE(stream.value(QStringLiteral("channels")).toInt(), 2);
    const double bitRate = stream.value(QStringLiteral("bit_rate")).toString().toDouble();
    // A missing bit rate converts to 0 and fails the lower limit.
    QVERIFY2(bitRate > 150000 && bitRate < 230000, qPrintable(QString::number(bitRate)));

    const QVector<float> all = MediaProbe::decodeAudioMono(path);
    const int priming = MediaProbe::audioPrimingSamples(path, 48000);
    // One AAC frame of 1024 samples. Cutting it off puts index 0 at time 0, which the positions
    // below rely on.
    QCOMPARE(priming, 1024);
    const QVector<float> samples = all.mid(priming);
    const qint64 expected = 10 * 48000;
    // 4 s + 6 s = 480000 samples, give or take one AAC frame. Had the pause been recorded, there
    // would be 12 s, or 576000.
    QVERIFY2(qAbs(samples.size() - expected) <= 1024, qPrintable(QStringLiteral("%1 samples").arg(samples.size())));

    // Same frequency: zero crossings over the middle 8 s.
    const int from = 48000, to = 9 * 48000;
    int crossings = 0;
    // A sine changes sign twice per period, so 997 Hz over 8 s gives 15952 crossings, and 15952 /
    // 2 / 8 = 997. One crossing too many shifts the result by only 0.0625 Hz.
    for (int i = from + 1; i < to; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    const double frequency = crossings / 2.0 / 8.0;
    QVERIFY2(qAbs(frequency - kTone) < 2.0, qPrintable(QString::number(frequency)));
    // A factor of 1e-4 in energy means the tone pushed during the pause must be at least 40 dB
    // below the recorded one.
    QVERIFY(toneEnergy(samples, from, to, 3000.0, 48000) < toneEnergy(samples, from, to, kTone, 48000) * 1e-4);

    // No discontinuity anywhere (the pause is at 4 s): a pure tone obeys s[n+1] = 2cos(w)s[n] - s[n-1].
    const double c = 2.0 * std::cos(2.0 * M_PI * kTone / 48000.0);
    double worst = 0;
    // 0.1 s is skipped at each end, where the signal starts and stops and is not a pure tone. This
    // also keeps i - 1 and i + 1 in range.
    for (int i = 4800; i < samples.size() - 4800; ++i)
        worst = qMax(worst, qAbs(samples[i + 1] - c * samples[i] + samples[i - 1]));
    QVERIFY2(worst < 0.02, qPrintable(QStringLiteral("largest residual %1").arg(worst)));
}

void TestAudioEncoder::sampleFormats_data()
{
    // Widths that the other encoding tests do not use, all interleaved at 48 kHz, so only the
    // sample conversion differs between rows.
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("isFloat");
    QTest::newRow("u8") << 8 << false;
    QTest::newRow("s24 packed") << 24 << false;
    QTest::newRow("s32") << 32 << false;
    QTest::newRow("f64") << 64 << true;
}

void TestAudioEncoder::sampleFormats()
{
    QFETCH(int, bits);
    QFETCH(bool, isFloat);
    const AudioFormat format = makeFormat(48000, bits, isFloat, false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("format.m4a"));
    AudioEncoder encoder;
    QVERIFY(encoder.initialize(configFor(path), format));
    QVERIFY(encoder.start());
    pushSine(encoder, format, 0, 1.0, kTone);
    encoder.stop();

    const QVector<float> samples = MediaProbe::decodeAudioMono(path).mid(MediaProbe::audioPrimingSamples(path, 48000));
    QVERIFY2(qAbs(samples.size() - 48000) <= 1024, qPrintable(QString::number(samples.size())));
    // Read as the right width, the level is the one generated (a misread width gives noise or
    // clipping). The mono downmix adds both equal channels at -3 dB, so the RMS is the amplitude.
    double sumSquares = 0;
    // The middle 0.8 s, leaving out 0.1 s at each end where the tone sets in and stops.
    for (int i = 4800; i < 43200; ++i)
        sumSquares += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sumSquares / (43200 - 4800));
    QVERIFY2(qAbs(rms - kAmplitude) < 0.02, qPrintable(QString::number(rms)));
    // The limit is 0.9 * 0.0625, about 0.056. The downmix peaks at about 0.707, which gives about
    // 0.125, so a correct tone passes clearly while noise of the same level does not.
    QVERIFY(toneEnergy(samples, 4800, 43200, kTone, 48000) > 0.9 * (kAmplitude * kAmplitude / 4));
}

void TestAudioEncoder::formatChangeMidRecording()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("change.m4a"));
    AudioEncoder encoder;
    QVERIFY(encoder.initialize(configFor(path), makeFormat(48000, 16, false, false)));
    QVERIFY(encoder.start());
    pushSine(encoder, makeFormat(48000, 16, false, false), 0, 1.0, kTone);
    // Has to be registered before the push that triggers the warning. The test also fails if the
    // message never arrives, so this checks that the change was noticed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "输入 PCM 格式变化，重配重采样器: sampleRate 48000 -> 44100 .*bitsPerSample 16 -> 32 isFloat false -> true")));
    pushSine(encoder, makeFormat(44100, 32, true, false), 0, 1.0, kTone);
    encoder.stop();
    const QVector<float> samples = MediaProbe::decodeAudioMono(path).mid(MediaProbe::audioPrimingSamples(path, 48000));
    // Each format supplies one second, and the 44100 samples of the second become 48000. The total
    // shows that the switch loses or repeats no more than one AAC frame.
    QVERIFY2(qAbs(samples.size() - 2 * 48000) <= 1024, qPrintable(QString::number(samples.size())));
}

void TestAudioEncoder::planarLayout()
{
    // Stereo planar float, 480 samples per channel: 3840 bytes, left/right alternating.
    const AudioFormat planar = makeFormat(48000, 32, true, true);
    QByteArray data(480 * 2 * 4, '\0');
    auto *values = reinterpret_cast<float *>(data.data());
    // The right channel is the negated left ramp, so swapped channels or a wrong offset show up in
    // the values.
    for (int i = 0; i < 480; ++i) {
        values[i] = float(i);
        values[480 + i] = float(-i);
    }
    QByteArray out;
    AudioFormat outFormat;
    QString reason;
    QVERIFY(PcmLayout::interleavePlanar(data, planar, &out, &outFormat, &reason));
    QCOMPARE(out.size(), 3840);
    QVERIFY(!outFormat.isNonInterleaved);
    const auto *interleaved = reinterpret_cast<const float *>(out.constData());
    // Frame 100 sits at indexes 200 and 201 once interleaved.
    QCOMPARE(interleaved[2 * 100], 100.0f);
    QCOMPARE(interleaved[2 * 100 + 1], -100.0f);

    // Two bytes short: 3838 is not a multiple of the 8 bytes that one stereo float frame needs.
    QVERIFY(!PcmLayout::interleavePlanar(data.left(3838), planar, &out, &outFormat, &reason));
    QCOMPARE(reason, QStringLiteral("planar data size is not aligned with channels and sample width"));

    // The encoder drops such a block with the reason and the block's format.
    QTemporaryDir dir;
    AudioEncoder encoder;
    QVERIFY(encoder.initialize(configFor(dir.filePath(QStringLiteral("p.m4a"))), planar));
    QVERIFY(encoder.start());
    AudioData misaligned;
    misaligned.format = planar;
    misaligned.data = data.left(3838);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "输入PCM布局异常，丢弃本块音频: planar data size is not aligned.*bytes= 3838")));
    encoder.pushAudio(misaligned, 0);
    QCOMPARE(encoder.pendingBlocks(), 0);
    encoder.stop();

    // 24-bit: the value moves to the upper three bytes.
    const QByteArray s24("\x01\x02\x83", 3);
    // The bytes are 0x830201 with the low byte first. Widening puts a zero byte below them, giving
    // 0x83020100, so the sign bit lands in the top bit and the value stays negative.
    const QByteArray s32 = PcmLayout::widen24To32(s24);
    QCOMPARE(*reinterpret_cast<const qint32 *>(s32.constData()), qint32(0x83020100));
}

// A capture's millisecond packets arriving in a burst (a GUI thread that was busy) fit into the
// queue: nothing of the 0.9 s is dropped.
void TestAudioEncoder::shortPacketsSurviveABurst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("burst.m4a"));
    const AudioFormat format = makeFormat(48000, 16, false, false);
    AudioEncoder encoder;
    QVERIFY(encoder.initialize(configFor(path), format));
    QVERIFY(encoder.start());
    // Set before pushing, so that a single queue-full warning fails the test even if the final
    // length were still within tolerance.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("音频编码队列已满")));
    const int packet = 48;
    // Unlike pushSine(), this never waits for the queue. Each packet is 1 ms, and 900 * 48 = 43200
    // samples are expected.
    for (int i = 0; i < 900; ++i)
        encoder.pushAudio(sineBlock(format, qint64(i) * packet, packet, kTone), i);
    encoder.stop();
    const QVector<float> samples = MediaProbe::decodeAudioMono(path).mid(MediaProbe::audioPrimingSamples(path, 48000));
    QVERIFY2(qAbs(samples.size() - 900 * packet) <= 1024, qPrintable(QString::number(samples.size())));
}

void TestAudioEncoder::refusals()
{
    QTemporaryDir dir;
    // Declared after `dir`, so it is destroyed first: the test ends with the encoder running, and
    // its file must be let go before the directory is removed.
    AudioEncoder encoder;
    QSignalSpy initSpy(&encoder, &AudioEncoder::initialized);
    QTest::ignoreMessage(QtWarningMsg, "音频编码器未初始化");
    QVERIFY(!encoder.start());

    // Widths the encoder cannot read are refused up front instead of being read as 16-bit.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("不支持的输入 PCM 格式: 12 bit int")));
    QVERIFY(!encoder.initialize(configFor(dir.filePath(QStringLiteral("a.m4a"))), makeFormat(48000, 12, false, false)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("不支持的输入 PCM 格式: 16 bit float")));
    QVERIFY(!encoder.initialize(configFor(dir.filePath(QStringLiteral("a.m4a"))), makeFormat(48000, 16, true, false)));
    // One signal for each refused initialize(). The refused start() above adds none.
    QCOMPARE(initSpy.count(), 2);
    QCOMPARE(initSpy.at(1).at(0).toBool(), false);

    // The same object is used again: a refused format must leave the encoder ready for another
    // initialize().
    QVERIFY(encoder.initialize(configFor(dir.filePath(QStringLiteral("a.m4a"))), makeFormat(48000, 16, false, false)));
    QTest::ignoreMessage(QtWarningMsg, "音频编码器已初始化");
    QVERIFY(!encoder.initialize(configFor(dir.filePath(QStringLiteral("b.m4a"))), makeFormat(48000, 16, false, false)));
    QVERIFY(encoder.start());
    QTest::ignoreMessage(QtWarningMsg, "音频编码器已在运行");
    QVERIFY(!encoder.start());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAudioEncoder)
#include "tst_audio_encoder.moc"
