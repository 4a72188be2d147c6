#include "platform/pulse/PulseAudioCapture.h"

#include "audio/MicrophoneWatch.h"
#include "platform/ProcessTree.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseIntrospection.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <mutex>

struct PulseAudioCapture::Packet
{
    QByteArray bytes;  // empty for a hole the server reported
    int frames = 0;
};

namespace {
constexpr int kFragmentMs = 10;
constexpr qint64 kGapMs = 20;
// A stream that delivers nothing for this long without saying it is suspended is treated like a
// suspended one: a server that stops feeding a monitor while nothing plays leaves no gap then.
constexpr qint64 kStallMs = 1000;

QString hex8(int code)
{
    return QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

pa_sample_spec specOf(const AudioFormat &format)
{
    pa_sample_spec spec{};
    spec.rate = uint32_t(format.sampleRate);
    spec.channels = uint8_t(format.channels);
    if (format.isFloat)
        spec.format = PA_SAMPLE_FLOAT32LE;
    else if (format.bitsPerSample == 32)
        spec.format = PA_SAMPLE_S32LE;
    else if (format.bitsPerSample == 24)
        spec.format = PA_SAMPLE_S24LE;
    else
        spec.format = PA_SAMPLE_S16LE;
    return spec;
}

void onStreamState(pa_stream *, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signal();
}

// Wakes a waiter in PulseConnection::waitFor when an operation without results completes;
// without it the waiter only notices at its deadline.
void onOperationDone(pa_context *, int, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signal();
}

void onSubscription(pa_context *, pa_subscription_event_type_t type, uint32_t, void *userdata)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && kind != PA_SUBSCRIPTION_EVENT_REMOVE)
        static_cast<std::atomic<bool> *>(userdata)->store(true);
}

bool streamEnded(pa_stream *stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void releaseStream(pa_stream *stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (!streamEnded(stream))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// A place in the stream on the capture clock: whole frames past the time it was last dated at.
// Summing each packet's length in whole microseconds would lose a fraction of one per packet,
// and monitors deliver packets of a few dozen frames: hundreds of parts per million.
struct StreamPosition
{
    qint64 originUs = 0;
    qint64 frames = 0;
    int rate = 48000;

    qint64 us() const { return originUs + frames * 1000000 / qMax(1, rate); }
    void dateAt(qint64 clockUs)
    {
        originUs = clockUs;
        frames = 0;
    }
};

// Sleeps in short steps so that a stop request is seen within 10 ms.
void sleepUnlessStopped(int ms, const std::atomic<bool> &stop)
{
    QElapsedTimer timer;
    timer.start();
    while (!stop.load() && timer.elapsed() < ms)
        QThread::msleep(qMin<qint64>(10, ms - timer.elapsed()));
}
} // namespace

PulseAudioCapture::PulseAudioCapture(CaptureType type, QObject *parent)
    : AudioCapture(type, parent)
{
}

PulseAudioCapture::~PulseAudioCapture()
{
    if (m_capturing.load())
        stop();
    else if (m_thread)
        m_thread->wait();  // a loop that ended by itself may still be on its way out
    closeAll();
    delete m_thread;
}

int PulseAudioCapture::pollIntervalMs(quint32 bufferFrames, int sampleRate)
{
    if (sampleRate <= 0)
        return 10;
    const int ms = int(double(bufferFrames) * 1000.0 / sampleRate * 0.5);
    return qBound(1, ms, 10);
}

bool PulseAudioCapture::probeProcessCapture()
{
    // Recording one sink input through a monitor stream needs protocol 13 or later; PipeWire's
    // pulse server reports a newer one. Asked once per process, once a server answered.
    static std::mutex mutex;
    static int answer = -1;
    std::lock_guard<std::mutex> lock(mutex);
    if (answer < 0) {
        const std::shared_ptr<PulseConnection> connection = PulseConnection::shared();
        if (!connection)
            return false;
        PulseConnection::Locker locked(*connection);
        answer = pa_context_get_server_protocol_version(connection->context()) >= 13 ? 1 : 0;
    }
    return answer == 1;
}

bool PulseAudioCapture::isProcessCaptureSupported() const
{
    return probeProcessCapture();
}

bool PulseAudioCapture::isCapturing() const
{
    return m_capturing.load();
}

AudioFormat PulseAudioCapture::audioFormat() const
{
    QMutexLocker lock(&m_mutex);
    return m_format;
}

void PulseAudioCapture::setFormat(const AudioFormat &format)
{
    QMutexLocker lock(&m_mutex);
    m_format = format;
}

int PulseAudioCapture::monitorStreamCount() const
{
    if (!m_connection)
        return 0;
    PulseConnection::Locker lock(*m_connection);
    int live = 0;
    for (const MonitorStream &monitor : m_monitors)
        live += pa_stream_get_state(monitor.stream) == PA_STREAM_READY ? 1 : 0;
    return live;
}

QString PulseAudioCapture::sourceName() const
{
    QMutexLocker lock(&m_mutex);
    return m_sourceName;
}

bool PulseAudioCapture::connectServer()
{
    m_connection = std::make_unique<PulseConnection>();
    QString error;
    if (m_connection->connect(QStringLiteral("VelRecorder"), &error))
        return true;
    qWarning() << "[AudioCapture] 连接声音服务器失败:" << error;
    m_connection.reset();
    return false;
}

pa_stream *PulseAudioCapture::openStream(const QString &source, const AudioFormat &format, quint32 monitorSinkInput,
                                         bool wait)
{
    const pa_sample_spec spec = specOf(format);
    const bool monitor = monitorSinkInput != PA_INVALID_INDEX;
    PulseConnection::Locker lock(*m_connection);
    pa_stream *stream = pa_stream_new(m_connection->context(), monitor ? "application monitor" : "capture", &spec,
                                      nullptr);
    if (!stream)
        return nullptr;
    pa_stream_set_state_callback(stream, onStreamState, m_connection.get());
    if (monitor)
        pa_stream_set_monitor_stream(stream, monitorSinkInput);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
    // Timing updates give the age of the data read (pa_stream_get_latency), which dates it.
    const int flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
        | (monitor ? PA_STREAM_DONT_MOVE : 0);
    const QByteArray device = source.toUtf8();
    if (pa_stream_connect_record(stream, device.constData(), &attr, pa_stream_flags_t(flags)) < 0) {
        releaseStream(stream);
        return nullptr;
    }
    if (wait && !m_connection->waitUntil([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; })) {
        releaseStream(stream);
        return nullptr;
    }
    if (wait && pa_stream_get_state(stream) != PA_STREAM_READY) {
        releaseStream(stream);
        return nullptr;
    }
    if (const pa_buffer_attr *got = wait ? pa_stream_get_buffer_attr(stream) : nullptr)
        m_bufferFrames = quint32(got->fragsize / pa_frame_size(&spec) * 2);
    else
        m_bufferFrames = quint32(pa_usec_to_bytes(2 * kFragmentMs * PA_USEC_PER_MSEC, &spec) / pa_frame_size(&spec));
    return stream;
}

PulseAudioCapture::OpenResult PulseAudioCapture::openEndpoint(const QString &deviceId)
{
    const PulseIntrospection::ServerInfo server = PulseIntrospection::serverInfo(*m_connection);
    AudioFormat format;
    QString source;
    bool found = false;
    PulseIntrospection::Device device;
    if (captureType() == SystemAudio) {
        device = PulseIntrospection::sink(*m_connection, deviceId.isEmpty() ? server.defaultSinkName : deviceId, &found);
        source = device.monitorSource;
    } else {
        device = PulseIntrospection::source(*m_connection, deviceId.isEmpty() ? server.defaultSourceName : deviceId,
                                            &found);
        source = device.name;
        format = device.format;
    }
    if (!found || source.isEmpty()) {
        qWarning() << "[AudioCapture] 获取音频设备失败 设备:" << (deviceId.isEmpty() ? QStringLiteral("默认") : deviceId)
                   << m_connection->errorText();
        return OpenResult::InitFailed;
    }

    m_monoInUse = false;
    pa_stream *stream = nullptr;
    if (captureType() == Microphone && m_microphoneStrategy != 2) {
        AudioFormat mono;
        mono.sampleRate = format.sampleRate;
        mono.channels = 1;
        stream = openStream(source, mono, PA_INVALID_INDEX, true);
        if (stream) {
            m_monoInUse = true;
            format = mono;
        }
    }
    if (!stream) {
        stream = openStream(source, format, PA_INVALID_INDEX, true);
        if (!stream) {
            qWarning() << "[AudioCapture] 打开录音流失败 源:" << source << m_connection->errorText();
            return OpenResult::StartFailed;
        }
    }
    m_stream = stream;
    setFormat(format);
    QMutexLocker lock(&m_mutex);
    m_sourceName = source;
    return OpenResult::Ok;
}

bool PulseAudioCapture::start(const QString &deviceId)
{
    if (m_capturing.load()) {
        qWarning() << "[AudioCapture] 已在捕获中";
        return false;
    }
    if (m_thread)
        m_thread->wait();  // a loop that ended by itself
    m_processMode = false;
    m_processId = 0;
    m_deviceId = deviceId;
    m_microphoneStrategy = 0;

    const OpenResult result = connectServer() ? openEndpoint(deviceId) : OpenResult::InitFailed;
    if (result != OpenResult::Ok) {
        if (result == OpenResult::InitFailed)
            qWarning() << "[AudioCapture] PulseAudio 初始化失败";
        else
            qWarning().noquote() << "[AudioCapture] 启动客户端失败 err=0x" + hex8(m_connection ? m_connection->errorCode() : 0);
        closeAll();
        return false;
    }
    launchThread();
    return true;
}

bool PulseAudioCapture::startWithProcess(uint processId)
{
    if (m_capturing.load()) {
        qWarning() << "[AudioCapture] 已在捕获中";
        return false;
    }
    if (processId == 0) {
        qWarning() << "[AudioCapture] 无效进程 ID";
        return false;
    }
    if (!isProcessCaptureSupported()) {
        qWarning() << "[AudioCapture] 声音服务器不支持按应用采集";
        return false;
    }
    if (m_thread)
        m_thread->wait();
    if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(processId))) {
        qWarning() << "[AudioCapture] 无法打开目标进程 PID:" << processId;
        return false;
    }
    m_processMode = true;
    m_processId = processId;
    m_deviceId.clear();

    bool ok = connectServer();
    if (ok) {
        // Every application stream is asked for in this one format; the server converts.
        setFormat(AudioFormat());
        m_monitorMixer.setFormat(AudioFormat());
        m_monitorMixer.clear();
        PulseConnection::Locker lock(*m_connection);
        pa_context_set_subscribe_callback(m_connection->context(), onSubscription, &m_sinkInputsChanged);
        ok = m_connection->waitFor(pa_context_subscribe(m_connection->context(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
                                                        onOperationDone, m_connection.get()));
    }
    ok = ok && syncMonitorStreams();
    if (!ok) {
        qWarning() << "[AudioCapture] PulseAudio 进程模式初始化失败";
        closeAll();
        m_processMode = false;
        m_processId = 0;
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_sourceName.clear();
    }
    launchThread();
    return true;
}

bool PulseAudioCapture::syncMonitorStreams()
{
    m_sinkInputsChanged = false;
    const QSet<uint> tree = ProcessTree::withDescendants(m_processId);
    const QList<PulseIntrospection::SinkInput> inputs = PulseIntrospection::sinkInputs(*m_connection);
    if (!m_connection->isConnected())
        return false;
    for (const PulseIntrospection::SinkInput &input : inputs) {
        if (!tree.contains(input.processId))
            continue;
        bool open = false;
        {
            PulseConnection::Locker lock(*m_connection);
            for (const MonitorStream &monitor : std::as_const(m_monitors))
                open = open || (monitor.sinkInput == input.index && !streamEnded(monitor.stream));
        }
        if (open)
            continue;
        bool found = false;
        const PulseIntrospection::Device sink = PulseIntrospection::sinkByIndex(*m_connection, input.sinkIndex, &found);
        if (!found)
            continue;
        // Not waited for: a stream for a sink input that ends meanwhile simply fails.
        pa_stream *stream = openStream(sink.monitorSource, m_monitorMixer.format(), input.index, false);
        if (!stream)
            continue;
        PulseConnection::Locker lock(*m_connection);
        m_monitors.append(MonitorStream{stream, input.index, m_monitorMixer.addSource()});
    }
    m_bufferFrames = quint32(m_monitorMixer.format().sampleRate * 2 * kFragmentMs / 1000);
    return true;
}

void PulseAudioCapture::launchThread()
{
    m_capturing = true;
    m_stopRequested = false;
    m_startTime = QDateTime::currentMSecsSinceEpoch();
    QThread *previous = m_thread;
    m_thread = QThread::create([this] { captureLoop(); });
    delete previous;
    m_thread->start(QThread::InheritPriority);
    emit captureStarted();
}

void PulseAudioCapture::closeStreams()
{
    if (!m_connection)
        return;
    PulseConnection::Locker lock(*m_connection);
    if (m_stream) {
        releaseStream(m_stream);
        m_stream = nullptr;
    }
    for (const MonitorStream &monitor : std::as_const(m_monitors))
        releaseStream(monitor.stream);
    m_monitors.clear();
}

void PulseAudioCapture::closeAll()
{
    closeStreams();
    if (m_connection) {
        {
            PulseConnection::Locker lock(*m_connection);
            pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        }
        m_connection.reset();
    }
    m_bufferFrames = 0;
}

void PulseAudioCapture::stop()
{
    if (!m_capturing.load())
        return;
    m_stopRequested = true;
    m_capturing = false;
    // The loop looks at the stop flag at least every 10 ms (a microphone restart every 10 ms of
    // its pause too), so waiting without a limit is short and nothing below is released while
    // the loop can still touch it.
    if (m_thread)
        m_thread->wait();
    closeAll();
    m_processMode = false;
    m_processId = 0;
    emit captureStopped();
}

bool PulseAudioCapture::drain(QList<Packet> &packets, QString *error, StreamTiming *timing, const QElapsedTimer &clock)
{
    const AudioFormat format = audioFormat();
    const size_t frameBytes = size_t(qMax(1, format.bytesPerFrame()));
    PulseConnection::Locker lock(*m_connection);
    if (pa_context_get_state(m_connection->context()) != PA_CONTEXT_READY) {
        *error = QStringLiteral("获取数据包大小失败: 0x%1").arg(hex8(m_connection->errorCode()));
        return false;
    }
    auto read = [&](pa_stream *stream, const std::function<void(Packet &&)> &take) {
        while (pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                *error = QStringLiteral("获取缓冲区失败: 0x%1").arg(hex8(m_connection->errorCode()));
                return;
            }
            if (bytes == 0)
                return;
            Packet packet;
            packet.frames = int(bytes / frameBytes);
            if (data)
                packet.bytes = QByteArray(static_cast<const char *>(data), qsizetype(packet.frames * frameBytes));
            pa_stream_drop(stream);
            take(std::move(packet));
        }
    };

    if (!m_processMode) {
        if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            *error = QStringLiteral("获取数据包大小失败: 0x%1").arg(hex8(m_connection->errorCode()));
            return false;
        }
        // Asked before reading: the latency is the age of the first sample not yet read.
        pa_usec_t age = 0;
        int negative = 0;
        timing->known = pa_stream_get_latency(m_stream, &age, &negative) == 0;
        timing->askedAtUs = clock.nsecsElapsed() / 1000;
        timing->firstSampleAgeUs = negative ? -qint64(age) : qint64(age);
        timing->suspended = pa_stream_is_suspended(m_stream) == 1;
        read(m_stream, [&packets](Packet &&packet) { packets.append(std::move(packet)); });
        return true;
    }

    // An application that stops playing (or exits) ends its stream; that is not an error.
    for (qsizetype i = m_monitors.size() - 1; i >= 0; --i) {
        if (streamEnded(m_monitors[i].stream)) {
            releaseStream(m_monitors[i].stream);
            m_monitors.removeAt(i);
        }
    }
    timing->nothingPlays = m_monitors.isEmpty();
    for (const MonitorStream &monitor : std::as_const(m_monitors)) {
        if (pa_stream_get_state(monitor.stream) != PA_STREAM_READY)
            continue;
        read(monitor.stream, [&](Packet &&packet) {
            m_monitorMixer.append(monitor.mixerSource,
                                  packet.bytes.isEmpty() ? QByteArray(qsizetype(packet.frames * frameBytes), '\0')
                                                         : packet.bytes);
        });
    }
    for (const QByteArray &mixed : m_monitorMixer.flush())
        packets.append(Packet{mixed, int(mixed.size() / qsizetype(frameBytes))});
    return true;
}

void PulseAudioCapture::captureLoop()
{
    MicrophoneWatch watch(captureType() == Microphone);
    watch.reset();
    QElapsedTimer clock;
    clock.start();
    // Stamps are this start plus the capture clock, so they stay wall-clock times.
    m_startTime = QDateTime::currentMSecsSinceEpoch();
    // Every sample the server delivers is handed on, however late it is read: a sink's monitor
    // loses nothing, it only delivers late when the server is busy. Silence stands only for
    // time the server had no data for: holes it reports, a suspended stream, an application
    // with no stream open (it has stopped playing or exited), or a stream that has delivered
    // nothing for kStallMs. `covered` is where the sound handed on so far ends.
    StreamPosition covered;
    bool dated = false;  // some sound was handed on, so `covered` is where the stream stands
    qint64 lastDataMs = 0;
    bool filledByClock = false;
    AudioFormat format = audioFormat();
    int poll = pollIntervalMs(m_bufferFrames, format.sampleRate);
    covered.rate = format.sampleRate;
    const auto usOf = [&format](qint64 frames) { return frames * 1000000 / qMax(1, format.sampleRate); };
    const auto stampOf = [this](qint64 clockUs) { return m_startTime + clockUs / 1000; };

    // What was handed on, by kind, for the log line at the end: sound, holes the server
    // reported, silence standing in for a stall or a suspended stream, sound dropped under it.
    qint64 soundFrames = 0;
    qint64 holeFrames = 0;
    qint64 filledFrames = 0;
    qint64 droppedFrames = 0;
    SampleClockFollower follower;
    // Silence from where the sound handed on ends.
    const auto emitSilence = [&](qint64 toUs) {
        const qint64 frames = (toUs - covered.us()) * format.sampleRate / 1000000;
        if (frames <= 0)
            return;
        filledFrames += frames;
        covered.frames += frames;
        emit audioCaptured(AudioData::silence(format, int(frames), stampOf(covered.us())));
    };

    while (!m_stopRequested.load()) {
        QThread::msleep(ulong(poll));
        if (m_stopRequested.load() || !m_connection)
            break;

        const qint64 now = clock.elapsed();
        const MicrophoneWatch::Action action = watch.evaluate(now);
        if (action == MicrophoneWatch::Action::ReportBlocked) {
            const QString hint = MicrophoneWatch::blockedHint();
            qWarning().noquote() << "[AudioCapture][MIC][BLOCKED]" << hint;
            emit captureSuspectedBlocked(hint);
        } else if (action == MicrophoneWatch::Action::Restart) {
            if (!restartMicrophone(watch))
                break;
            format = audioFormat();
            poll = pollIntervalMs(m_bufferFrames, format.sampleRate);
            clock.restart();
            m_startTime = QDateTime::currentMSecsSinceEpoch();
            covered = StreamPosition();
            covered.rate = format.sampleRate;
            follower = SampleClockFollower();
            dated = false;
            lastDataMs = 0;
            filledByClock = false;
            continue;
        }

        if (m_processMode && m_sinkInputsChanged.load())
            syncMonitorStreams();

        QList<Packet> packets;
        QString error;
        StreamTiming timing;
        const qint64 readUs = clock.nsecsElapsed() / 1000;
        if (!drain(packets, &error, &timing, clock)) {
            emit captureError(error);
            break;
        }
        if (!error.isEmpty())
            emit captureError(error);

        const bool fillsGaps = captureType() == SystemAudio;
        if (packets.isEmpty()) {
            const bool noData = timing.suspended || timing.nothingPlays || now - lastDataMs >= kStallMs;
            if (fillsGaps && noData && readUs - covered.us() >= kGapMs * 1000) {
                emitSilence(readUs);
                filledByClock = true;
            }
            continue;
        }
        lastDataMs = now;
        qint64 totalFrames = 0;
        for (const Packet &packet : std::as_const(packets))
            totalFrames += packet.frames;
        // Where the first sample read now was captured; without timing from the server, the
        // data read now is taken to end now.
        const qint64 datedUs = timing.known ? timing.askedAtUs - timing.firstSampleAgeUs : readUs - usOf(totalFrames);
        StreamPosition at;
        at.rate = format.sampleRate;
        at.dateAt(datedUs);
        // The stream is contiguous: after the first read the sound goes on where the sound
        // before ended, and the dating, which jitters read by read, is followed only after
        // silence stood in for a stall. The device's clock is not the system's, though: the
        // count follows the dating slowly, a frame dropped or repeated now and then.
        int clockDelta = 0;
        if (dated && !filledByClock) {
            at = covered;
            if (timing.known)
                clockDelta = follower.correction(at.us(), datedUs, int(totalFrames), format.sampleRate);
        } else {
            follower.reset();
        }
        dated = true;
        // The longest packet takes the change: it spreads furthest there.
        const auto longest = std::max_element(packets.begin(), packets.end(),
                                              [](const Packet &a, const Packet &b) { return a.frames < b.frames; });
        if (clockDelta != 0 && longest != packets.end() && longest->frames + clockDelta > 0) {
            if (!longest->bytes.isEmpty())
                longest->bytes = SampleClockFollower::adjusted(longest->bytes, format, clockDelta);
            longest->frames += clockDelta;
        }
        // The silence for a suspended stream reaches to where the server dates its new sound.
        if (filledByClock && fillsGaps && at.us() - covered.us() >= 1000) {
            emitSilence(at.us());
            filledByClock = false;
        }
        for (Packet &packet : packets) {
            if (m_stopRequested.load())
                break;
            if (filledByClock && fillsGaps) {
                // Silence stood in for a stall; sound the server dates inside it replaces none of
                // it, only what lies past its end is new.
                const qint64 overlapFrames = (covered.us() - at.us()) * format.sampleRate / 1000000;
                if (overlapFrames >= packet.frames) {
                    droppedFrames += packet.frames;
                    at.frames += packet.frames;
                    continue;
                }
                if (overlapFrames > 0) {
                    droppedFrames += overlapFrames;
                    packet.frames -= int(overlapFrames);
                    if (!packet.bytes.isEmpty())
                        packet.bytes = packet.bytes.right(qsizetype(packet.frames) * format.bytesPerFrame());
                    at.frames += overlapFrames;
                }
                filledByClock = false;
            }
            at.frames += packet.frames;
            const qint64 endUs = at.us();
            const bool silent = packet.bytes.isEmpty() || !enabledRecord();
            (packet.bytes.isEmpty() ? holeFrames : soundFrames) += packet.frames;
            watch.measurePacket(silent ? nullptr : packet.bytes.constData(), packet.frames, format, silent);
            AudioData block = silent ? AudioData::silence(format, packet.frames, stampOf(endUs)) : AudioData();
            if (!silent) {
                block.data = packet.bytes;
                block.timestamp = stampOf(endUs);
                block.frameCount = packet.frames;
                block.format = format;
            }
            emit audioCaptured(block);
            covered = at;
        }
    }
    watch.evaluate(clock.elapsed(), true);
    qDebug().noquote() << "[AudioCapture] 结束 声音帧:" << soundFrames << "服务器空洞帧:" << holeFrames
                       << "补静音帧:" << filledFrames << "被静音取代的帧:" << droppedFrames << "时钟跟随 丢帧:"
                       << follower.framesDropped() << "重复帧:" << follower.framesRepeated() << "偏差:"
                       << follower.offsetUs() << "us 时长:" << clock.elapsed() << "ms";
}

bool PulseAudioCapture::restartMicrophone(MicrophoneWatch &watch)
{
    const int n = watch.beginRestart();
    const int strategy = n % 2 == 1 ? 2 : 1;
    const bool wasMono = m_monoInUse;
    QString device = m_deviceId;
    bool fellBack = false;
    if (n >= 2 && !device.isEmpty()) {
        device.clear();
        fellBack = true;
    }
    const auto strategyName = [](bool mono) {
        return mono ? QStringLiteral("1ch+AUTOCONVERT") : QStringLiteral("mixFormat");
    };
    qWarning().noquote() << QStringLiteral("[AudioCapture][MIC][RESTART] 检测到持续异常电平，自动重启 (%1/%2) 策略=%3 (上次=%4) 设备=%5")
                                .arg(n)
                                .arg(MicrophoneWatch::kMaxRestarts)
                                .arg(strategyName(strategy == 1), strategyName(wasMono),
                                     fellBack ? QStringLiteral("默认设备(回退)")
                                              : m_deviceId.isEmpty() ? QStringLiteral("默认设备")
                                                                     : QStringLiteral("用户选择设备"));
    m_microphoneStrategy = strategy;
    closeStreams();
    m_bufferFrames = 0;
    sleepUnlessStopped(MicrophoneWatch::kRestartPauseMs, m_stopRequested);
    if (m_stopRequested.load())
        return false;

    const OpenResult result = openEndpoint(device);
    if (result == OpenResult::InitFailed) {
        qWarning() << "[AudioCapture][MIC][RESTART] 重新初始化失败";
        emit captureError(QStringLiteral("麦克风自动重启失败"));
        return false;
    }
    if (result == OpenResult::StartFailed) {
        qWarning() << "[AudioCapture][MIC][RESTART] 启动失败";
        emit captureError(QStringLiteral("麦克风自动重启后启动失败"));
        return false;
    }
    watch.restarted(0);
    return true;
}
