// The application mixer: how much one round takes, saturation, catching up and flushing.
#include "audio/AudioMixer.h"

#include <QtTest>

#include <cstring>

namespace {
// Sets just the sample type. Rate and channel count keep AudioFormat's defaults, and the byte
// figures below (3840 per chunk, 48000 * 4 per second) depend on them.
AudioFormat format(int bits, bool isFloat)
{
    AudioFormat f;
    f.bitsPerSample = bits;
    f.isFloat = isFloat;
    return f;
}

// The size is in bytes, not samples. An odd last byte stays zero, because the loop stops when
// fewer than two bytes remain.
QByteArray int16s(qint16 value, qsizetype bytes)
{
    QByteArray out(bytes, '\0');
    for (qsizetype i = 0; i + 1 < bytes; i += 2)
        std::memcpy(out.data() + i, &value, 2);
    return out;
}

QByteArray floats(float value, qsizetype bytes)
{
    QByteArray out(bytes, '\0');
    for (qsizetype i = 0; i + 3 < bytes; i += 4)
        std::memcpy(out.data() + i, &value, 4);
    return out;
}

// The index counts samples of T, not bytes, and is not checked: it must stay below size /
// sizeof(T). The memcpy avoids reading a T through a pointer that may not be aligned for it.
template<typename T>
T sampleAt(const QByteArray &bytes, qsizetype index)
{
    T v;
    std::memcpy(&v, bytes.constData() + index * qsizetype(sizeof(T)), sizeof(T));
    return v;
}
} // namespace

class TestAudioMixer : public QObject
{
    Q_OBJECT

private slots:
    void roundTakesTheSmallestBuffer();
    void saturation_data();
    void saturation();
    void unmixableFormatPassesTheFirstSourceThrough();
    void everyCompleteChunkIsMixedAtOnce();
    void flushMixesEverything();
    void buffersAreBounded();
};

void TestAudioMixer::roundTakesTheSmallestBuffer()
{
    AudioMixer mixer(format(16, false));
    // 48000 frames of 4 bytes are 192000 bytes a second, so 3840 bytes last 20 ms.
    QCOMPARE(mixer.chunkBytes(), 3840);
    mixer.reset(4);
    QVERIFY(mixer.mixOnce().isEmpty());
    mixer.append(0, int16s(100, 3840));
    mixer.append(1, int16s(10, 1000));
    mixer.append(2, int16s(1, 2000));
    mixer.append(9, int16s(1, 2000));  // no such source: ignored
    // One source with a whole chunk is enough for this to be true, even though the shorter sources
    // will cut the round itself to less than a chunk.
    QVERIFY(mixer.hasFullChunk());
    QVERIFY(!mixer.isActive(3));  // never received: does not hold back the others

    const QByteArray first = mixer.mixOnce();
    // The round takes min(3840, 1000, 2000) = 1000 bytes from each source that holds data, and the
    // samples add up to 100 + 10 + 1 = 111. Index 499 is the last of the 500 samples.
    QCOMPARE(first.size(), 1000);
    QCOMPARE(sampleAt<qint16>(first, 0), qint16(111));
    QCOMPARE(sampleAt<qint16>(first, 499), qint16(111));
    QCOMPARE(mixer.bufferedBytes(0), 2840);
    QCOMPARE(mixer.bufferedBytes(1), 0);
    QCOMPARE(mixer.bufferedBytes(2), 1000);

    // Source 1 is empty now and no longer holds the round down.
    const QByteArray second = mixer.mixOnce();
    // Sources 0 and 2 remain with 2840 and 1000 bytes, so the smaller again sets 1000 and the sum
    // is 100 + 1. Source 0 then keeps 1840, less than a chunk.
    QCOMPARE(second.size(), 1000);
    QCOMPARE(sampleAt<qint16>(second, 0), qint16(101));
    QCOMPARE(mixer.bufferedBytes(0), 1840);
    QCOMPARE(mixer.bufferedBytes(2), 0);
    QVERIFY(!mixer.hasFullChunk());
}

void TestAudioMixer::saturation_data()
{
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    // The sum 60000 does not fit in 16 bits and must stop at the limit instead of wrapping round
    // to a negative sample. The negative limit is one further from zero, hence -32768 in the next
    // row.
    QTest::newRow("int16 +30000 twice") << false << 30000.0 << 30000.0 << 32767.0;
    QTest::newRow("int16 -30000 twice") << false << -30000.0 << -30000.0 << -32768.0;
    QTest::newRow("int16 within range") << false << 1000.0 << -3000.0 << -2000.0;
    QTest::newRow("float 0.7 twice") << true << 0.7 << 0.7 << 1.0;
    QTest::newRow("float -0.7 twice") << true << -0.7 << -0.7 << -1.0;
    QTest::newRow("float within range") << true << 0.25 << 0.5 << 0.75;
}

void TestAudioMixer::saturation()
{
    QFETCH(bool, isFloat);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    AudioMixer mixer(format(isFloat ? 32 : 16, isFloat));
    mixer.reset(2);
    // Both sources get exactly one chunk, so a single round covers it all. Checking the first and
    // last samples shows that the limit is applied up to the end of the buffer.
    const qsizetype bytes = mixer.chunkBytes();
    mixer.append(0, isFloat ? floats(float(a), bytes) : int16s(qint16(a), bytes));
    mixer.append(1, isFloat ? floats(float(b), bytes) : int16s(qint16(b), bytes));
    const QByteArray mixed = mixer.mixOnce();
    QCOMPARE(mixed.size(), bytes);
    const double first = isFloat ? double(sampleAt<float>(mixed, 0)) : double(sampleAt<qint16>(mixed, 0));
    const double last = isFloat ? double(sampleAt<float>(mixed, bytes / 4 - 1))
                                : double(sampleAt<qint16>(mixed, bytes / 2 - 1));
    QCOMPARE(first, expected);
    QCOMPARE(last, expected);
}

void TestAudioMixer::unmixableFormatPassesTheFirstSourceThrough()
{
    AudioMixer mixer(format(24, false));
    mixer.reset(2);
    mixer.append(0, QByteArray(600, 'a'));
    mixer.append(1, QByteArray(900, 'b'));
    // With 24-bit integer samples nothing is added up: the round hands out source 0's 600 bytes
    // unchanged.
    QCOMPARE(mixer.mixOnce(), QByteArray(600, 'a'));
    QCOMPARE(mixer.bufferedBytes(1), 900);  // the other source is left as it is
}

void TestAudioMixer::everyCompleteChunkIsMixedAtOnce()
{
    // A stalled GUI thread lets five chunks pile up; the next tick mixes all of them.
    AudioMixer mixer(format(16, false));
    mixer.reset(2);
    // The extra 100 bytes exist in source 0 only. They are too few for a sixth chunk, so
    // mixAvailable() must leave them buffered for a later round.
    mixer.append(0, int16s(1, 5 * 3840 + 100));
    mixer.append(1, int16s(2, 5 * 3840));
    const QList<QByteArray> chunks = mixer.mixAvailable();
    QCOMPARE(chunks.size(), 5);
    for (const QByteArray &chunk : chunks) {
        QCOMPARE(chunk.size(), 3840);
        QCOMPARE(sampleAt<qint16>(chunk, 0), qint16(3));
    }
    QCOMPARE(mixer.backlogBytes(), 100);
}

void TestAudioMixer::flushMixesEverything()
{
    AudioMixer mixer(format(16, false));
    mixer.reset(3);
    // Source 1 runs dry after 1000 bytes, and source 0 goes on alone for the rest. The output is
    // therefore as long as the longest source, 11920 bytes, and not the sum of both.
    mixer.append(0, int16s(1, 3 * 3840 + 400));
    mixer.append(1, int16s(2, 1000));
    qsizetype total = 0;
    for (const QByteArray &chunk : mixer.flush())
        total += chunk.size();
    QCOMPARE(total, 3 * 3840 + 400);  // nothing is thrown away at the end
    QCOMPARE(mixer.backlogBytes(), 0);
}

void TestAudioMixer::buffersAreBounded()
{
    AudioMixer mixer(format(16, false));
    mixer.reset(1);
    // Multiplying before dividing by 1000 keeps the integer result exact. Filling the buffer right
    // up to this limit drops nothing; only bytes beyond it count as dropped.
    const qsizetype limit = 48000 * 4 * AudioMixer::kMaxBufferMs / 1000;
    mixer.append(0, int16s(1, limit));
    QCOMPARE(mixer.droppedBytes(), 0);
    mixer.append(0, int16s(2, 4000));
    QCOMPARE(mixer.bufferedBytes(0), limit);
    QCOMPARE(mixer.droppedBytes(), 4000);
    // The oldest bytes went; the newest are kept.
    const QList<QByteArray> chunks = mixer.flush();
    // The last sample comes from the second append. It would be 1 if a full buffer refused new
    // data instead of giving up its oldest 4000 bytes.
    QCOMPARE(sampleAt<qint16>(chunks.last(), chunks.last().size() / 2 - 1), qint16(2));
}

QTEST_GUILESS_MAIN(TestAudioMixer)
#include "tst_audio_mixer.moc"
