// The transcriber's parts below the plug-in boundary: the FFmpeg front end that turns any media
// file into 16 kHz mono samples, and the language keys the subtitle panel hands to whisper.cpp.
#include "AudioFileDecoder.h"

#include <QtTest>

#include <whisper.h>

#include <cmath>

namespace {

// The folder comes from an environment variable read at each call, so the tests need it set by
// whatever starts them. initTestCase() looks for one file there, which turns a wrong folder into a
// single clear message.
QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("VELREC_TRANSCRIBER_FIXTURES")).filePath(name);
}

// The keys of the subtitle panel's language menu, "auto" left out.
const char *const languageKeys[] = {
    "english", "chinese", "german", "spanish", "russian", "korean", "french", "japanese",
    "portuguese", "turkish", "polish", "catalan", "dutch", "arabic", "swedish", "italian",
    "indonesian", "hindi", "finnish", "vietnamese", "hebrew", "ukrainian", "greek", "malay",
    "czech", "romanian", "danish", "hungarian", "tamil", "norwegian", "thai", "urdu", "croatian",
    "bulgarian", "lithuanian", "latin", "maori", "malayalam", "welsh", "slovak", "telugu",
    "persian", "latvian", "bengali", "serbian", "azerbaijani", "slovenian", "kannada", "estonian",
    "macedonian", "breton", "basque", "icelandic", "armenian", "nepali", "mongolian", "bosnian",
    "kazakh", "albanian", "swahili", "galician", "marathi", "punjabi", "sinhala", "khmer", "shona",
    "yoruba", "somali", "afrikaans", "occitan", "georgian", "belarusian", "tajik", "sindhi",
    "gujarati", "amharic", "yiddish", "lao", "uzbek", "faroese", "haitian creole", "pashto",
    "turkmen", "nynorsk", "maltese", "sanskrit", "luxembourgish", "myanmar", "tibetan", "tagalog",
    "malagasy", "assamese", "tatar", "hawaiian", "lingala", "hausa", "bashkir", "javanese",
    "sundanese", "cantonese",
};

} // namespace

// Each decoding test builds its own decoder and sample vector, so no state passes from one test or
// row to the next.
class TestTranscriberEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesToSixteenKilohertzMono_data();
    void decodesToSixteenKilohertzMono();
    void boundsTheReservationByTheClaimedDuration();
    void stopsWhenCancelled();
    void everyLanguageKeyResolves();
};

void TestTranscriberEngine::initTestCase()
{
    QVERIFY2(QFileInfo::exists(fixture("speech.wav")), "fixtures missing");
}

// Counts are samples at 16 kHz: 3 s give 3 * 16000 = 48000. The WAV rows allow no deviation, and
// 1024 samples of slack are 64 ms. The speech column picks the loudness floor.
void TestTranscriberEngine::decodesToSixteenKilohertzMono_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("speech");

    QTest::newRow("16 kHz mono WAV") << "speech.wav" << 48000 << 0 << true;
    // resampled 3:1; the resampler's last samples must be drained, not dropped
    QTest::newRow("48 kHz stereo WAV") << "speech-48k-stereo.wav" << 48000 << 0 << true;
    // the first of two AAC tracks (3 s; the second lasts 6 s), behind an H.264 track
    QTest::newRow("MP4, first audio track") << "clip.mp4" << 48000 << 1024 << true;
    // stereo 48 kHz, then mono 16 kHz: each part read with its own parameters
    QTest::newRow("AAC changing its format") << "format-change.aac" << 32000 << 2500 << false;
    // the container claims 49 days
    QTest::newRow("M4A with a false duration") << "huge-duration.m4a" << 16000 << 1024 << false;
}

void TestTranscriberEngine::decodesToSixteenKilohertzMono()
{
    QFETCH(QString, file);
    QFETCH(int, expected);
    QFETCH(int, tolerance);
    QFETCH(bool, speech);

    AudioFileDecoder decoder;
    std::vector<float> samples;
    QCOMPARE(decoder.decode(fixture(file), samples), AudioFileDecoder::Outcome::Decoded);
    QCOMPARE(decoder.errorText(), QString());
    // size() is unsigned, so it is cast before subtracting; otherwise a result shorter than
    // expected would wrap to a huge number.
    QVERIFY2(std::abs(int(samples.size()) - expected) <= tolerance,
             qPrintable(QString::number(samples.size())));
    // Capacity counts here, not size: 49 days at 16 kHz would be about 68 billion samples, and a
    // reservation that believed the container would show up here.
    QVERIFY(samples.capacity() <= size_t(AudioFileDecoder::MaxReservedSamples));

    double energy = 0;
    for (float sample : samples) {
        // The limit lies above 1.0, so a decoded sample may overshoot full scale slightly without
        // failing.
        QVERIFY(std::isfinite(sample) && std::fabs(sample) <= 1.5f);
        energy += double(sample) * sample;
    }
    // The right number of samples could still be silence; the root mean square shows that there is
    // signal in them.
    const double rms = std::sqrt(energy / double(samples.size()));
    QVERIFY2(rms > (speech ? 0.02 : 0.05), qPrintable(QString::number(rms)));
}

void TestTranscriberEngine::boundsTheReservationByTheClaimedDuration()
{
    QCOMPARE(AudioFileDecoder::reservedSampleCount(0), 0);
    QCOMPARE(AudioFileDecoder::reservedSampleCount(-5000000), 0);
    // The duration is in microseconds and a started sample counts: 2.999999 s * 16000 = 47999.98,
    // which becomes 48000.
    QCOMPARE(AudioFileDecoder::reservedSampleCount(2999999), 3 * 16000);
    // Multiplying this duration by the sample rate would overflow 64 bits, so the limit has to
    // hold without that product.
    QCOMPARE(AudioFileDecoder::reservedSampleCount(std::numeric_limits<qint64>::max()),
             AudioFileDecoder::MaxReservedSamples);
}

void TestTranscriberEngine::stopsWhenCancelled()
{
    // The flag is set before decoding starts and is declared before the decoder that keeps its
    // address, so it outlives it.
    const std::atomic<bool> cancelled{true};
    AudioFileDecoder decoder(&cancelled);
    std::vector<float> samples;
    QCOMPARE(decoder.decode(fixture("long.wav"), samples), AudioFileDecoder::Outcome::Cancelled);
    QCOMPARE(decoder.errorText(), QStringLiteral("已取消"));
    QVERIFY(samples.empty());
}

void TestTranscriberEngine::everyLanguageKeyResolves()
{
    // Two literals with a forgotten comma between them merge into one; the count catches that as
    // well as a lost key.
    QCOMPARE(std::size(languageKeys), size_t(100));
    for (const char *key : languageKeys)
        QVERIFY2(whisper_lang_id(key) >= 0, key);
}

QTEST_GUILESS_MAIN(TestTranscriberEngine)
#include "tst_transcriber_engine.moc"
