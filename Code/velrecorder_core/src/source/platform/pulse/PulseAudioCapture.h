#pragma once

#include "audio/AudioCapture.h"
#include "audio/AudioMixer.h"
#include "audio/SampleClockFollower.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class MicrophoneWatch;
class QElapsedTimer;
class PulseConnection;
class QThread;
struct pa_stream;

// Audio capture on the PulseAudio client API (PipeWire's pulse server speaks it too).
//  - Microphone: a record stream on a source (the default source for an empty id).
//  - System audio: a record stream on the monitor of a sink (the default sink for an empty id),
//    always as 48000 Hz stereo 16-bit; a suspended sink's time is filled with silence.
//  - One application: one monitor stream per sink input of the process tree, following sink
//    inputs that come and go, summed into one stream.
// Each running capture owns a connection with its own libpulse loop thread, and a capture
// thread that polls the streams every 1 to 10 ms and emits the blocks.
class VELRECORDER_CORE_EXPORT PulseAudioCapture : public AudioCapture
{
    Q_OBJECT

public:
    explicit PulseAudioCapture(CaptureType type = SystemAudio, QObject *parent = nullptr);
    ~PulseAudioCapture() override;

    bool start(const QString &deviceId) override;
    bool startWithProcess(uint processId) override;
    bool isProcessCaptureSupported() const override;
    void stop() override;
    bool isCapturing() const override;
    AudioFormat audioFormat() const override;

    // Half the buffer's duration in whole milliseconds, kept within 1..10.
    static int pollIntervalMs(quint32 bufferFrames, int sampleRate);
    // Whether the server can record single sink inputs; asked once per process.
    static bool probeProcessCapture();

    // Process mode: monitor streams currently open (one per sink input of the process tree).
    int monitorStreamCount() const;
    uint processId() const { return m_processId; }
    // The source the endpoint stream records from, as the server named it.
    QString sourceName() const;

private:
    enum class OpenResult { Ok, InitFailed, StartFailed };
    struct Packet;
    // What the server says of the endpoint stream at a read.
    struct StreamTiming
    {
        bool known = false;
        qint64 firstSampleAgeUs = 0;  // negative for a monitor's sound that has yet to play
        qint64 askedAtUs = 0;  // capture clock when the server's timing was read
        bool suspended = false;
        // Process mode: no stream of the application is open, so nothing can arrive late.
        bool nothingPlays = false;
    };
    struct MonitorStream
    {
        pa_stream *stream = nullptr;
        quint32 sinkInput = 0;
        int mixerSource = -1;
    };

    bool connectServer();
    OpenResult openEndpoint(const QString &deviceId);
    pa_stream *openStream(const QString &source, const AudioFormat &format, quint32 monitorSinkInput, bool wait);
    bool syncMonitorStreams();
    void closeStreams();
    void closeAll();
    void launchThread();

    void captureLoop();
    bool drain(QList<Packet> &packets, QString *error, StreamTiming *timing, const QElapsedTimer &clock);
    bool restartMicrophone(MicrophoneWatch &watch);
    void setFormat(const AudioFormat &format);

    std::unique_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;           // endpoint mode
    QList<MonitorStream> m_monitors;         // process mode
    AudioMixer m_monitorMixer;
    std::atomic<bool> m_sinkInputsChanged{false};
    QString m_sourceName;

    QThread *m_thread = nullptr;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_stopRequested{false};
    mutable QMutex m_mutex;  // guards m_format, m_sourceName and m_monitors' count for the GUI thread
    AudioFormat m_format;
    std::atomic<qint64> m_startTime{0};
    std::atomic<quint32> m_bufferFrames{0};
    uint m_processId = 0;
    bool m_processMode = false;
    QString m_deviceId;
    bool m_monoInUse = false;
    int m_microphoneStrategy = 0;
};
