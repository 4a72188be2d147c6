// A tone played into the default (null) sink of the test sound server comes back from the
// sink's monitor: the ground the system-audio capture stands on.
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {
constexpr int kRate = 48000;

// Power of one frequency in a block of mono samples (Goertzel).
double tonePower(const std::vector<float> &samples, double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / kRate);
    double s1 = 0.0, s2 = 0.0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(samples.size() * samples.size());
}

pa_sample_spec monoFloat()
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kRate;
    spec.channels = 1;
    return spec;
}
} // namespace

class TestPulseLoopback : public QObject
{
    Q_OBJECT

private slots:
    void toneComesBackFromTheMonitor();
};

void TestPulseLoopback::toneComesBackFromTheMonitor()
{
    const pa_sample_spec spec = monoFloat();
    pa_buffer_attr recordAttr{};
    recordAttr.maxlength = uint32_t(-1);
    recordAttr.fragsize = kRate / 50 * sizeof(float);  // 20 ms fragments
    int error = 0;
    pa_simple *recorder = pa_simple_new(nullptr, "tst_pulse_loopback", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                                        "monitor", &spec, nullptr, &recordAttr, &error);
    QVERIFY2(recorder, pa_strerror(error));

    // Two seconds of 1 kHz at half scale, played while the monitor records.
    std::vector<float> tone(2 * kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate));
    int playError = 0;
    bool played = false;
    std::thread player([&] {
        pa_simple *playback = pa_simple_new(nullptr, "tst_pulse_loopback", PA_STREAM_PLAYBACK, nullptr,
                                            "tone", &spec, nullptr, nullptr, &playError);
        if (!playback)
            return;
        played = pa_simple_write(playback, tone.data(), tone.size() * sizeof(float), &playError) == 0
                 && pa_simple_drain(playback, &playError) == 0;
        pa_simple_free(playback);
    });

    // Record 3 s in 100 ms blocks and keep the loudest one.
    std::vector<float> block(kRate / 10);
    double bestTone = 0.0, bestOther = 0.0;
    for (int i = 0; i < 30; ++i) {
        if (pa_simple_read(recorder, block.data(), block.size() * sizeof(float), &error) != 0)
            break;
        const double power = tonePower(block, 1000.0);
        if (power > bestTone) {
            bestTone = power;
            bestOther = tonePower(block, 2500.0);
        }
    }
    player.join();
    pa_simple_free(recorder);

    QVERIFY2(played, pa_strerror(playError));
    QCOMPARE(error, 0);
    // A full-block sine of amplitude 0.5 has Goertzel power 0.0625; allow for a partial block.
    QVERIFY2(bestTone > 0.02, qPrintable(QStringLiteral("1 kHz power %1").arg(bestTone)));
    QVERIFY2(bestOther < bestTone / 1000.0, qPrintable(QStringLiteral("2.5 kHz power %1").arg(bestOther)));
}

QTEST_GUILESS_MAIN(TestPulseLoopback)
#include "tst_pulse_loopback.moc"
