// Helpers for tests against the test environment's sound server: a private null sink per test
// (tests run side by side and share the server), tone players as separate processes, and a
// Goertzel detector.
#pragma once

#include "audio/AudioData.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace PulseTestKit {

inline QString pactl(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A null sink of our own, unloaded again when the object goes.
class PrivateSink
{
public:
    explicit PrivateSink(const QString &tag)
        : m_name(QStringLiteral("tst_%1_%2").arg(tag).arg(QCoreApplication::applicationPid()))
    {
        bool ok = false;
        m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=%1").arg(m_name), QStringLiteral("rate=48000"),
                          QStringLiteral("sink_properties=device.description=%1").arg(m_name)},
                         &ok);
        if (!ok) {
            m_module.clear();
            return;
        }
        // An idle null sink renders about 2 s ahead, so a tone would reach the monitor 2 s late.
        // A silent low-latency stream pins the latency, and a suspend drops what was rendered.
        m_keeper.start(QStringLiteral("pacat"),
                       {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                        QStringLiteral("--latency-msec=10"), QStringLiteral("--client-name=tst-keeper"),
                        QStringLiteral("--device=%1").arg(m_name), QStringLiteral("/dev/zero")});
        m_keeper.waitForStarted(5000);
        QThread::msleep(200);
        suspend(true);
        suspend(false);
    }
    ~PrivateSink()
    {
        if (m_keeper.state() != QProcess::NotRunning) {
            m_keeper.kill();
            m_keeper.waitForFinished(3000);
        }
        if (!m_module.isEmpty())
            pactl({QStringLiteral("unload-module"), m_module});
    }
    bool isValid() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }
    bool suspend(bool on) const
    {
        bool ok = false;
        pactl({QStringLiteral("suspend-sink"), m_name, on ? QStringLiteral("1") : QStringLiteral("0")}, &ok);
        return ok;
    }

private:
    QString m_name;
    QString m_module;
    QProcess m_keeper;
};

// Raw 48 kHz stereo s16le sine, written once per (frequency, amplitude, seconds).
inline QString toneFile(double frequency, double amplitude, int seconds)
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("tone_%1_%2_%3.raw").arg(frequency).arg(amplitude).arg(seconds));
    if (QFile::exists(path))
        return path;
    QByteArray pcm(qsizetype(seconds) * 48000 * 4, '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < qsizetype(seconds) * 48000; ++i) {
        const auto v = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / 48000.0)));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(pcm);
    return path;
}

// A tone played by a pacat process of its own: its own pid and application name.
inline std::unique_ptr<QProcess> playTone(const QString &sink, const QString &clientName, double frequency,
                                          double amplitude = 0.5, int seconds = 10)
{
    auto process = std::make_unique<QProcess>();
    QStringList arguments{QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                          QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                          // A deep buffer, so that a loaded machine does not starve the player.
                          QStringLiteral("--latency-msec=200"), QStringLiteral("--client-name=%1").arg(clientName)};
    if (!sink.isEmpty())
        arguments << QStringLiteral("--device=%1").arg(sink);
    arguments << toneFile(frequency, amplitude, seconds);
    process->start(QStringLiteral("pacat"), arguments);
    process->waitForStarted(5000);
    return process;
}

inline void stopProcess(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

// The left channel of 16-bit interleaved blocks as doubles in -1..1.
inline std::vector<double> leftChannel(const QList<AudioData> &blocks)
{
    std::vector<double> out;
    for (const AudioData &block : blocks) {
        const int channels = block.format.channels;
        const auto *s = reinterpret_cast<const qint16 *>(block.data.constData());
        for (int i = 0; i < block.frameCount; ++i)
            out.push_back(s[i * channels] / 32768.0);
    }
    return out;
}

// Amplitude of one frequency in `samples` (Goertzel): about the sine's amplitude for a tone
// that covers the whole range, 0 for none.
inline double toneAmplitude(const std::vector<double> &samples, double frequency, double rate = 48000.0)
{
    if (samples.empty())
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (double x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / double(samples.size());
}

// The typical amplitude of one frequency over a stretch: the median over its 50 ms pieces
// (a whole number of periods for 440, 700 and 1000 Hz). A piece with a seam in it (a dropout
// of a starved player, a gap filled with silence) spreads its energy; the median ignores the
// few of those.
inline double medianToneAmplitude(const std::vector<double> &samples, double frequency)
{
    std::vector<double> amplitudes;
    for (size_t from = 0; from + 2400 <= samples.size(); from += 2400)
        amplitudes.push_back(toneAmplitude(std::vector<double>(samples.begin() + qsizetype(from),
                                                               samples.begin() + qsizetype(from + 2400)),
                                           frequency));
    if (amplitudes.empty())
        return 0.0;
    std::nth_element(amplitudes.begin(), amplitudes.begin() + qsizetype(amplitudes.size() / 2), amplitudes.end());
    return amplitudes[amplitudes.size() / 2];
}

// The loudest stretch of `seconds` length, so that the start-up of a player does not count.
inline std::vector<double> window(const std::vector<double> &samples, double fromSeconds, double seconds)
{
    const size_t from = std::min(samples.size(), size_t(fromSeconds * 48000));
    const size_t to = std::min(samples.size(), from + size_t(seconds * 48000));
    return std::vector<double>(samples.begin() + qsizetype(from), samples.begin() + qsizetype(to));
}

} // namespace PulseTestKit
