// The audio encoders, pause, resume and stop of a RecordSession.
#include "RecordSession.h"

#include "project/RecordMetadata.h"
#include "recording/AudioEncoder.h"
#include "recording/VideoEncoder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// What differs between the system-audio and the microphone track.
struct AudioTrackTexts
{
    // Joined to the session folder as Latin-1, so the name must stay within that character set.
    const char *fileName;
    const char *initFailed;
    // This text and the next are logged only when the encoder is created while recording already
    // runs.
    const char *lateStartFailed;
    const char *lateStarted;
    const char *output;
};

// The initialisers are matched to the fields by position, so a new field needs its text at the
// same place in both tables.
const AudioTrackTexts kSystemAudio{"system_audio.m4a", "[Session] 音频编码器初始化失败",
                                   "[Session] 系统音频编码器延迟初始化后启动失败",
                                   "[Session] 系统音频编码器延迟初始化后已启动", "[Session] 系统音频编码器 输出:"};
const AudioTrackTexts kMicrophone{"microphone.m4a", "[Session] 麦克风编码器初始化失败",
                                  "[Session] 麦克风编码器延迟初始化后启动失败",
                                  "[Session] 麦克风编码器延迟初始化后已启动", "[Session] 麦克风编码器 输出:"};

} // namespace

bool RecordSession::initSystemAudioEncoder(const AudioFormat &inputFormat)
{
    return initAudioEncoder(false, inputFormat);
}

bool RecordSession::initMicrophoneEncoder(const AudioFormat &inputFormat)
{
    return initAudioEncoder(true, inputFormat);
}

// Builds either track's encoder, and starts it at once if recording is under way. A disabled track
// returns true without creating anything, so true does not prove that an encoder exists. For an
// enabled track m_metadata must already be set, since a reference into it is bound before any
// other work.
bool RecordSession::initAudioEncoder(bool microphone, const AudioFormat &inputFormat)
{
    if (!(microphone ? m_microphoneEnabled : m_systemAudioEnabled))
        return true;
    const AudioTrackTexts &texts = microphone ? kMicrophone : kSystemAudio;
    // A reference to the member pointer: assigning null on a failure clears the member itself,
    // which pause(), resume() and stop() test before use.
    AudioEncoder *&encoder = microphone ? m_microphoneEncoder : m_audioEncoder;
    QString &path = microphone ? m_microphonePath : m_audioPath;
    QString &metadataPath = microphone ? m_metadata->microphonePath : m_metadata->audioPath;

    // A repeated call replaces the track's earlier encoder; on the first call this deletes null,
    // which does nothing.
    delete encoder;
    encoder = new AudioEncoder;
    // Connected before initialize(), so that signals emitted during that call already reach the
    // slots.
    if (microphone) {
        connect(encoder, &AudioEncoder::initialized, this, &RecordSession::onMicrophoneEncoderInitialized);
        connect(encoder, &AudioEncoder::frameEncoded, this, &RecordSession::onMicrophoneFrameEncoded);
        connect(encoder, &AudioEncoder::encodingError, this, &RecordSession::onMicrophoneEncodingError);
        connect(encoder, &AudioEncoder::encodingFinished, this, &RecordSession::onMicrophoneEncodingFinished);
    } else {
        connect(encoder, &AudioEncoder::initialized, this, &RecordSession::onAudioEncoderInitialized);
        connect(encoder, &AudioEncoder::frameEncoded, this, &RecordSession::onAudioFrameEncoded);
        connect(encoder, &AudioEncoder::encodingError, this, &RecordSession::onAudioEncodingError);
        connect(encoder, &AudioEncoder::encodingFinished, this, &RecordSession::onAudioEncodingFinished);
    }

    path = QDir(m_sessionFolder).filePath(QString::fromLatin1(texts.fileName));
    AudioEncoderConfig config;
    // The output format is fixed whatever inputFormat is. At 192000 bits per second a track takes
    // about 24000 bytes per second, or roughly 14.4 MB for ten minutes.
    config.sampleRate = 48000;
    config.channels = 2;
    config.bitRate = 192000;
    config.outputPath = path;
    config.useAac = true;
    // Success from initialize() is not enough: the output file must also be on disk, or the
    // encoder is dropped.
    if (!encoder->initialize(config, inputFormat) || !QFileInfo::exists(path)) {
        qWarning().noquote() << texts.initFailed;
        delete encoder;
        encoder = nullptr;
        return false;
    }
    // Only a file that exists goes into the project.
    metadataPath = path;

    if (m_recording) {
        // A late encoder gets the session's start time, not the present moment, so its sound
        // shares the time origin of the recording.
        encoder->setRecordStartTime(m_recordStartNs);
        if (!encoder->start()) {
            qWarning().noquote() << texts.lateStartFailed;
            delete encoder;
            encoder = nullptr;
            metadataPath.clear();
            return false;
        }
        // This encoder did not exist when pause() went through the others, so it is paused here;
        // the next resume() then wakes it with them.
        if (m_paused)
            encoder->pause();
        qDebug().noquote() << texts.lateStarted;
    }
    qDebug().noquote() << texts.output << path;
    return true;
}

void RecordSession::onAudioEncoderInitialized(bool success, QString codecName)
{
    if (success)
        qDebug().noquote() << "[Session] 音频编码器就绪:" << codecName;
    else
        qWarning().noquote() << "[Session] 音频编码器初始化失败";
}

void RecordSession::onAudioFrameEncoded(qlonglong timestamp)
{
    Q_UNUSED(timestamp)
}

void RecordSession::onAudioEncodingError(QString error)
{
    qWarning().noquote() << "[Session] 音频编码错误:" << error;
    // The fixed word stands where a layer id normally goes, so receivers of encodingError must
    // expect "audio" and "microphone" as well.
    emit encodingError(QStringLiteral("audio"), error);
}

void RecordSession::onAudioEncodingFinished()
{
    // A signal counts only while recording, only from the current encoder and only once; one from
    // a replaced encoder fails the sender() test.
    if (!m_recording || sender() != m_audioEncoder || m_systemAudioFinished)
        return;
    m_systemAudioFinished = true;
    qDebug().noquote() << "[Session] 系统音频编码完成";
    checkAllFinished();
}

void RecordSession::onMicrophoneEncoderInitialized(bool success, QString codecName)
{
    if (success)
        qDebug().noquote() << "[Session] 麦克风编码器就绪:" << codecName;
    else
        qWarning().noquote() << "[Session] 麦克风编码器初始化失败";
}

void RecordSession::onMicrophoneFrameEncoded(qlonglong timestamp)
{
    Q_UNUSED(timestamp)
}

void RecordSession::onMicrophoneEncodingError(QString error)
{
    qWarning().noquote() << "[Session] 麦克风编码错误:" << error;
    emit encodingError(QStringLiteral("microphone"), error);
}

void RecordSession::onMicrophoneEncodingFinished()
{
    if (!m_recording || sender() != m_microphoneEncoder || m_microphoneFinished)
        return;
    m_microphoneFinished = true;
    qDebug().noquote() << "[Session] 麦克风编码完成";
    checkAllFinished();
}

void RecordSession::pause()
{
    // A second pause must not move m_pauseStart: with pauses at 10 s and 12 s and a resume at 15
    // s, 3 s would be excluded instead of 5 s.
    if (!m_recording || m_paused)
        return;
    m_paused = true;
    m_pauseStart = m_clock.elapsed();
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder) {
            it.value()->encoder->pause();
            qDebug().noquote() << "编码器暂停";
        }
    }
    if (m_audioEncoder)
        m_audioEncoder->pause();
    if (m_microphoneEncoder)
        m_microphoneEncoder->pause();
    qDebug().noquote() << "[Session] 暂停";
    emit recordingPaused();
}

void RecordSession::resume()
{
    if (!m_recording || !m_paused)
        return;
    // Pauses add up: with 1000 ms already excluded, a pause from 4000 to 6500 makes the total
    // 3500.
    m_pausedTotal += m_clock.elapsed() - m_pauseStart;
    m_paused = false;
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder) {
            it.value()->encoder->resume();
            qDebug().noquote() << "编码器恢复";
        }
    }
    if (m_audioEncoder)
        m_audioEncoder->resume();
    if (m_microphoneEncoder)
        m_microphoneEncoder->resume();
    qDebug().noquote() << "[Session] 恢复";
    emit recordingResumed();
}

// Also works from the paused state, as only m_recording is tested.
void RecordSession::stop()
{
    if (!m_recording)
        return;
    m_metadata->endTime = QDateTime::currentDateTime();
    // Read while m_recording is still true, because the timestamp is 0 once recording has ended.
    m_metadata->duration = currentTimestamp();

    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder)
            it.value()->encoder->stop();
    }
    if (m_audioEncoder)
        m_audioEncoder->stop();
    if (m_microphoneEncoder)
        m_microphoneEncoder->stop();
    // A session whose encoders never came up (a camera that sent no frame) still finishes.
    checkAllFinished();

    m_metadata->save();

    // Cleared only after the encoders have stopped, since the finished slots ignore signals when
    // it is false.
    m_recording = false;
    m_paused = false;

    // Deleting an entry deletes its encoder too. qDeleteAll leaves the map filled with dangling
    // pointers, hence the clear() after it.
    qDeleteAll(m_layerEncoders);
    m_layerEncoders.clear();
    // The members are nulled before the deletes, so code reached during destruction finds no
    // encoder rather than one half destroyed.
    AudioEncoder *audio = m_audioEncoder;
    AudioEncoder *microphone = m_microphoneEncoder;
    m_audioEncoder = nullptr;
    m_microphoneEncoder = nullptr;
    delete audio;
    delete microphone;
    // Emitted last, so that receivers see a session that is no longer recording and holds no
    // encoders.
    emit recordingStopped();
}
