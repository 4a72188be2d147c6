/*
 * Runs the recorder's sound sources and forwards their blocks as signals. The init methods must
 * come before the start methods, which only warn when no capture exists. In device mode, or with
 * one chosen application, m_audioCapture records and its blocks are passed straight on. With
 * several applications each process gets its own capture, whose blocks collect in m_mixer until a
 * timer drains them into the same audioCaptured signal. Stopping empties the mixer before the
 * application captures are deleted, because blocks still queued for a capture are lost with it.
 */
#include "audio/AudioManager.h"

#include "audio/AudioCapture.h"
#include "values/AudioDeviceInfo.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/MicrophoneListModel.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

// Equal to AudioMixer::kChunkMs, so in steady flow a tick finds about one chunk to mix.
const int AudioManager::MIX_INTERVAL_MS = 20;

AudioManager::AudioManager(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<AudioData>();
}

AudioManager::~AudioManager()
{
    // Stopping comes first, while captures and mixer still exist, so that the final mix can be
    // emitted. The captures are then deleted by hand: left to the QObject parent, they would
    // outlive m_mixer, which their handlers write to.
    stopAudioCapture();
    stopMicrophoneCapture();
    m_mixer.clear();
    delete m_microphoneCapture;
    deleteAppCaptures();
    delete m_audioCapture;
}

bool AudioManager::initAudioCapture()
{
    // A repeated call replaces the earlier capture; deleting it also ends its connections.
    delete m_audioCapture;
    m_audioCapture = PlatformLoader::platform()->createSystemAudioCapture(this);
    // Signal connected to signal: blocks of the main capture are re-emitted as they are and never
    // enter the mixer.
    connect(m_audioCapture, &AudioCapture::audioCaptured, this, &AudioManager::audioCaptured);
    connect(m_audioCapture, &AudioCapture::inputFormatEstablished, this, &AudioManager::systemAudioInputFormatEstablished);
    connect(m_audioCapture, &AudioCapture::captureError, this,
            [](const QString &error) { qWarning() << "[AudioManager] 系统音频错误:" << error; });
    if (!m_audioCapture) {
        qWarning() << "[AudioManager] 系统音频模块初始化失败";
        return false;
    }
    qDebug() << "[AudioManager] 系统音频模块就绪";
    return true;
}

bool AudioManager::initMicrophoneCapture()
{
    delete m_microphoneCapture;
    m_microphoneCapture = PlatformLoader::platform()->createMicrophoneCapture(this);
    connect(m_microphoneCapture, &AudioCapture::audioCaptured, this, &AudioManager::microphoneCaptured);
    connect(m_microphoneCapture, &AudioCapture::captureError, this,
            [](const QString &error) { qWarning() << "[AudioManager] 麦克风错误:" << error; });
    // The hint is sent on to receivers of this class, whereas a captureError ends in the log.
    connect(m_microphoneCapture, &AudioCapture::captureSuspectedBlocked, this, [this](const QString &hint) {
        qWarning() << "[AudioManager] 麦克风疑似被系统屏蔽:" << hint;
        emit microphoneSuspectedBlocked(hint);
    });
    if (!m_microphoneCapture) {
        qWarning() << "[AudioManager] 麦克风模块初始化失败";
        return false;
    }
    qDebug() << "[AudioManager] 麦克风模块就绪";
    return true;
}

void AudioManager::setSystemAudioEnabled(bool enabled)
{
    // Stores the choice and notifies; no capture is started or stopped here.
    if (m_systemAudioEnabled == enabled)
        return;
    m_systemAudioEnabled = enabled;
    emit systemAudioEnabledChanged();
}

void AudioManager::setMicrophoneEnabled(bool enabled)
{
    if (m_microphoneEnabled == enabled)
        return;
    m_microphoneEnabled = enabled;
    emit microphoneEnabledChanged();
}

void AudioManager::setAudioSourceMode(AudioSourceMode mode)
{
    // The mode is read by startAudioCapture, so a change during a recording takes effect at the
    // next start.
    if (m_audioSourceMode == mode)
        return;
    m_audioSourceMode = mode;
    emit audioSourceModeChanged();
}

void AudioManager::startAudioCapture()
{
    // Handed on to the helpers, so that the times in their log lines all count from this point.
    QElapsedTimer elapsed;
    elapsed.start();
    if (!m_audioCapture) {
        qWarning() << "[AudioManager] 系统音频未初始化";
        return;
    }
    if (m_audioCapture->isCapturing()) {
        qWarning() << "[AudioManager] 系统音频已在捕获中";
        return;
    }
    bool started = false;
    if (m_audioSourceMode == AudioSourceMode_Device) {
        if (!m_audioOutputDeviceListModel) {
            qWarning() << "[AudioManager] 设备模式: audioOutputDeviceListModel 未设置";
            return;
        }
        // The selection is read from the model at this moment; later changes in the menu do not
        // reach a running capture.
        started = startDeviceCapture(m_audioOutputDeviceListModel->selectedDeviceId(), elapsed);
    } else {
        if (!m_audioAppSourceListModel) {
            qWarning() << "[AudioManager] 应用模式: audioAppSourceListModel 未设置";
            return;
        }
        started = startApplicationCapture(m_audioAppSourceListModel->selectedProcessIds(), elapsed);
    }
    // The failure is only logged, as this method returns nothing. Callers can ask
    // hasActiveAudioCapture afterwards.
    if (!started)
        qWarning() << "[AudioManager] 系统音频启动失败";
    qInfo() << "[AudioManager][DBG] startAudioCapture 总耗时" << elapsed.elapsed() << "ms";
}

void AudioManager::startMicrophoneCapture()
{
    if (!m_microphoneCapture) {
        qWarning() << "[AudioManager] 麦克风未初始化";
        return;
    }
    if (m_microphoneCapture->isCapturing()) {
        qWarning() << "[AudioManager] 麦克风已在捕获中";
        return;
    }
    QString deviceId;
    // Without a list model deviceId stays empty, which selects the default microphone.
    if (m_microphoneListModel) {
        qInfo() << "[AudioManager][MIC] 可用麦克风设备数量:" << m_microphoneListModel->rowCount();
        for (int row = 0; row < m_microphoneListModel->rowCount(); ++row) {
            const AudioDeviceInfo *device = m_microphoneListModel->deviceAt(row);
            qInfo().noquote() << QStringLiteral("[AudioManager][MIC] 设备[%1] name=\"%2\" id=\"%3\" default=%4")
                                     .arg(row)
                                     .arg(device->name(), device->id(),
                                          device->isDefault() ? QStringLiteral("true") : QStringLiteral("false"));
        }
        deviceId = m_microphoneListModel->selectedDeviceId();
    }
    startMicrophoneOnDevice(deviceId);
}

// Expects an existing, idle m_audioCapture, which startAudioCapture has checked. The elapsed timer
// serves the log lines only.
bool AudioManager::startDeviceCapture(const QString &deviceId, const QElapsedTimer &elapsed)
{
    qInfo() << "[AudioManager][DBG] 设备模式 开始 start 设备:" << (deviceId.isEmpty() ? QStringLiteral("默认") : deviceId)
            << "耗时" << elapsed.elapsed() << "ms";
    const bool ok = m_audioCapture->start(deviceId);
    qInfo() << "[AudioManager][DBG] 设备模式 start 完成 success=" << (ok ? "true" : "false") << "耗时" << elapsed.elapsed()
            << "ms";
    if (ok) {
        if (deviceId.isEmpty())
            qDebug() << "[AudioManager] 系统音频已启动(设备模式) 默认设备";
        else
            qDebug() << "[AudioManager] 系统音频已启动(设备模式) 设备:" << deviceId;
    }
    return ok;
}

bool AudioManager::startApplicationCapture(const QList<quint32> &processIds, const QElapsedTimer &elapsed)
{
    // Both refusals come before deleteAppCaptures, so a rejected request leaves existing
    // application captures untouched.
    if (!m_audioCapture->isProcessCaptureSupported()) {
        qWarning() << "[AudioManager] 应用模式: 当前平台不支持按进程采集（macOS 12 将 fail-fast）";
        return false;
    }
    if (processIds.isEmpty()) {
        qWarning() << "[AudioManager] 应用模式: 未选中应用";
        return false;
    }
    // Captures of an earlier run must be gone before the mixer indexes are given out again, or
    // their blocks would land in the new buffers.
    deleteAppCaptures();

    // A single process needs no mixing, so the main capture records it and its blocks leave
    // through the connection made in initAudioCapture.
    if (processIds.size() == 1) {
        const quint32 pid = processIds.first();
        qInfo() << "[AudioManager][DBG] 应用模式单应用 开始 startWithProcess PID:" << pid << "耗时" << elapsed.elapsed() << "ms";
        const bool ok = m_audioCapture->startWithProcess(pid);
        qInfo() << "[AudioManager][DBG] 应用模式单应用 startWithProcess 完成 PID:" << pid << "success="
                << (ok ? "true" : "false") << "耗时" << elapsed.elapsed() << "ms";
        if (ok)
            qDebug() << "[AudioManager] 系统音频已启动(单应用) PID:" << pid;
        return ok;
    }

    qDebug() << "[AudioManager] 多应用捕获 选中" << processIds.size() << "个";
    // One buffer per chosen process has to exist before blocks arrive, since the mixer ignores
    // unknown indexes. Bytes left from an earlier mix are discarded here.
    m_mixer.reset(int(processIds.size()));
    int sourceIndex = 0;
    for (const quint32 pid : processIds) {
        AudioCapture *capture = PlatformLoader::platform()->createSystemAudioCapture(this);
        // The capture is the context: deleting it drops blocks still queued for its index.
        const int index = sourceIndex;
        connect(capture, &AudioCapture::audioCaptured, capture,
                [this, index](const AudioData &block) { onAppAudioCaptured(index, block); });
        connect(capture, &AudioCapture::captureError, capture,
                [pid](const QString &error) { qWarning() << "[AudioManager] 应用捕获错误 PID:" << pid << error; });
        qInfo() << "[AudioManager][DBG] 多应用 开始 startWithProcess PID:" << pid << "index=" << sourceIndex << "耗时"
                << elapsed.elapsed() << "ms";
        // The handlers are connected before this call, so blocks and errors that come up during
        // the start are not missed.
        if (capture->startWithProcess(pid)) {
            qInfo() << "[AudioManager][DBG] 多应用 startWithProcess 成功 PID:" << pid << "耗时" << elapsed.elapsed() << "ms";
            qDebug() << "[AudioManager] 应用捕获已启动 PID:" << pid << "sourceIndex:" << sourceIndex;
            // The first capture that starts sets the mix format. Blocks are not converted later,
            // so the mix relies on the other captures delivering the same format.
            if (m_appCaptures.isEmpty())
                m_mixer.setFormat(capture->audioFormat());
            m_appCaptures.append(capture);
            ++sourceIndex;
        } else {
            qWarning() << "[AudioManager][DBG] 多应用 startWithProcess 失败 PID:" << pid << "耗时" << elapsed.elapsed() << "ms";
            qWarning() << "[AudioManager] 应用捕获启动失败 PID:" << pid;
            // The index is not advanced, so the next process takes it: if the second of three
            // fails, the third gets index 1 and buffer 2 stays inactive, which does not hold back
            // the mix.
            delete capture;
        }
    }
    // One running capture is enough for success; processes that failed are missing from the mix
    // and appear only in the log.
    if (m_appCaptures.isEmpty())
        return false;
    // The timer is created once and kept for later runs. A second connect would make every tick
    // mix twice.
    if (!m_mixTimer) {
        m_mixTimer = new QTimer(this);
        connect(m_mixTimer, &QTimer::timeout, this, &AudioManager::processMixedAudio);
    }
    m_mixTimer->start(MIX_INTERVAL_MS);
    qDebug() << "[AudioManager] 多应用捕获就绪" << m_appCaptures.size() << "个实例，混音定时器已启动";
    return true;
}

void AudioManager::onAudioCaptured(AudioData audioData)
{
    emit audioCaptured(audioData);
}

void AudioManager::onMicrophoneCaptured(AudioData audioData)
{
    emit microphoneCaptured(audioData);
}

void AudioManager::onAppAudioCaptured(int sourceIndex, AudioData audioData)
{
    // Only the bytes are kept. The block's own timestamp and format are dropped, and emitMixed
    // supplies new ones.
    m_mixer.append(sourceIndex, audioData.data);
}

void AudioManager::processMixedAudio()
{
    // Every complete chunk, not one per tick: after a stalled GUI thread the mix catches up
    // instead of lagging further behind with every stall.
    emitMixed(m_mixer.mixAvailable());
}

void AudioManager::emitMixed(const QList<QByteArray> &chunks)
{
    const AudioFormat format = m_mixer.format();
    // The lower bound of 1 keeps the divisions below defined for a format with no channels or no
    // bits.
    const int frameBytes = qMax(1, format.bytesPerFrame());
    // Chunks mixed together in one go are stamped back to back, ending now.
    qint64 remainingFrames = 0;
    for (const QByteArray &chunk : chunks)
        remainingFrames += chunk.size() / frameBytes;
    // The clock is read once for all chunks, so the spacing of their timestamps follows from frame
    // counts and not from how long the receivers take.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QByteArray &chunk : chunks) {
        AudioData block;
        block.data = chunk;
        block.format = format;
        block.frameCount = int(chunk.size() / frameBytes);
        block.timestamp = now - remainingFrames * 1000 / qMax(1, format.sampleRate);
        remainingFrames -= block.frameCount;
        emit audioCaptured(block);
    }
}

void AudioManager::stopAudioCapture()
{
    // With the timer stopped, the flush below is the last mix of this run.
    if (m_mixTimer && m_mixTimer->isActive()) {
        m_mixTimer->stop();
        qDebug() << "[AudioManager] 混音定时器已停止";
    }
    // Only a start with several processes gives the mixer sources, so device and
    // single-application runs have nothing to do here.
    if (m_mixer.sourceCount() > 0) {
        // Stop the application captures first and take in the blocks they queued before they
        // stopped, so that the final mix holds everything that was captured.
        for (AudioCapture *capture : std::as_const(m_appCaptures)) {
            if (capture->isCapturing())
                capture->stop();
            // Runs the queued audioCaptured calls of this capture now instead of in the next event
            // loop pass. They are posted to the capture because it is their context object, and
            // this must happen in the thread that object lives in.
            QCoreApplication::sendPostedEvents(capture, QEvent::MetaCall);
        }
        // Unlike the timer's mixAvailable, flush also delivers the tail that is shorter than a
        // chunk. It has to precede clear, which discards whatever is left.
        emitMixed(m_mixer.flush());
        m_mixer.clear();
        qDebug() << "[AudioManager] 混音缓冲区已清理";
    }
    if (m_audioCapture && m_audioCapture->isCapturing()) {
        m_audioCapture->stop();
        qDebug() << "[AudioManager] 主音频已停止";
    }
    if (!m_appCaptures.isEmpty()) {
        deleteAppCaptures();
        qDebug() << "[AudioManager] 所有应用捕获已停止";
    }
}

void AudioManager::deleteAppCaptures()
{
    for (AudioCapture *capture : std::as_const(m_appCaptures)) {
        // After stopAudioCapture they are already stopped, but a new application start can get
        // here while old captures still run.
        if (capture->isCapturing())
            capture->stop();
        delete capture;
    }
    m_appCaptures.clear();
}

// Expects that initMicrophoneCapture has succeeded and the microphone is idle;
// startMicrophoneCapture checks both before it calls this.
void AudioManager::startMicrophoneOnDevice(const QString &deviceId)
{
    qInfo().noquote() << QStringLiteral("[AudioManager][MIC] 本次启动目标设备ID: \"%1\"")
                             .arg(deviceId.isEmpty() ? QStringLiteral("<default>") : deviceId);
    if (!m_microphoneCapture->start(deviceId)) {
        qWarning() << "[AudioManager] 麦克风启动失败";
        return;
    }
    if (deviceId.isEmpty())
        qDebug() << "[AudioManager] 麦克风已启动 默认设备";
    else
        qDebug() << "[AudioManager] 麦克风已启动 设备:" << deviceId;
}

void AudioManager::stopMicrophoneCapture()
{
    // Calling this without a microphone or after it has stopped does nothing, which the destructor
    // relies on.
    if (m_microphoneCapture && m_microphoneCapture->isCapturing()) {
        m_microphoneCapture->stop();
        qDebug() << "[AudioManager] 麦克风已停止";
    }
}

bool AudioManager::hasActiveAudioCapture() const
{
    // Device and single-application recording run the main capture, several applications run only
    // those in the list, so both places are checked.
    if (m_audioCapture && m_audioCapture->isCapturing())
        return true;
    for (const AudioCapture *capture : m_appCaptures) {
        if (capture->isCapturing())
            return true;
    }
    return false;
}

bool AudioManager::isSystemAudioInputFormatEstablished() const
{
    // Only the main capture is asked; application captures that feed the mixer have no influence
    // on the answer.
    return m_audioCapture && m_audioCapture->isCapturing() && m_audioCapture->isInputFormatEstablished();
}

AudioFormat AudioManager::currentAudioFormat() const
{
    if (m_audioCapture && m_audioCapture->isCapturing())
        return m_audioCapture->audioFormat();
    // The first running application capture answers for the mix, which relies on all of them
    // sharing one format.
    for (const AudioCapture *capture : m_appCaptures) {
        if (capture->isCapturing())
            return capture->audioFormat();
    }
    // With nothing running the caller gets the default 48000 Hz, 16-bit stereo and no sign that it
    // is not a measured format.
    return AudioFormat();
}
