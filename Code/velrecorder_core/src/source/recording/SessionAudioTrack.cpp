/*
 * Drives one AudioEncoder for a single track and takes the file name, log texts and track name
 * from a constant table chosen by kind. initialize() replaces the old encoder, connects its
 * reports, opens the file and, if recording already runs, starts it; a failure on the way releases
 * the encoder. The handlers log the reports and pass errors and the end of encoding on as the
 * track's own signals.
 */
#include "SessionAudioTrack.h"

#include "recording/AudioEncoder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// What differs between the system-audio and the microphone track.
struct AudioTrackTexts
{
    const char *track;
    const char *fileName;
    const char *initFailed;
    const char *lateStartFailed;
    const char *lateStarted;
    const char *output;
    const char *ready;
    const char *encodingError;
    const char *done;
};

const AudioTrackTexts kSystemAudio{"audio", "system_audio.m4a", "[Session] 音频编码器初始化失败",
                                   "[Session] 系统音频编码器延迟初始化后启动失败",
                                   "[Session] 系统音频编码器延迟初始化后已启动", "[Session] 系统音频编码器 输出:",
                                   "[Session] 音频编码器就绪:", "[Session] 音频编码错误:", "[Session] 系统音频编码完成"};
const AudioTrackTexts kMicrophone{"microphone", "microphone.m4a", "[Session] 麦克风编码器初始化失败",
                                  "[Session] 麦克风编码器延迟初始化后启动失败",
                                  "[Session] 麦克风编码器延迟初始化后已启动", "[Session] 麦克风编码器 输出:",
                                  "[Session] 麦克风编码器就绪:", "[Session] 麦克风编码错误:", "[Session] 麦克风编码完成"};

const AudioTrackTexts &textsOf(SessionAudioTrack::Kind kind)
{
    return kind == SessionAudioTrack::Microphone ? kMicrophone : kSystemAudio;
}

} // namespace

SessionAudioTrack::SessionAudioTrack(Kind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{
}

SessionAudioTrack::~SessionAudioTrack()
{
    release();
}

bool SessionAudioTrack::initialize(const QString &folder, const AudioFormat &inputFormat, QString &projectPath,
                                   bool recording, qint64 recordStartNs, bool paused)
{
    if (!m_enabled)
        return true;
    const AudioTrackTexts &texts = textsOf(m_kind);
    // A repeated call replaces the encoder, so the track owns at most one at a time.
    release();
    m_encoder = new AudioEncoder;
    // Connected before initialize(), so that a report emitted while the encoder opens already has
    // its receiver.
    connect(m_encoder, &AudioEncoder::initialized, this, &SessionAudioTrack::onInitialized);
    connect(m_encoder, &AudioEncoder::encodingError, this, &SessionAudioTrack::onEncodingError);
    connect(m_encoder, &AudioEncoder::encodingFinished, this, &SessionAudioTrack::onEncodingFinished);

    const QString path = QDir(folder).filePath(QString::fromLatin1(texts.fileName));
    AudioEncoderConfig config;
    config.sampleRate = 48000;
    config.channels = 2;
    config.bitRate = 192000;
    config.outputPath = path;
    config.useAac = true;
    // Success alone is not enough: the file must also be on disk. On this failure projectPath
    // keeps the value the caller gave it.
    if (!m_encoder->initialize(config, inputFormat) || !QFileInfo::exists(path)) {
        qWarning().noquote() << texts.initFailed;
        release();
        return false;
    }
    // Only a file that exists goes into the project.
    projectPath = path;

    if (recording) {
        // The start time is handed over before start(), so the encoder runs with the session's
        // clock and not without one.
        m_encoder->setRecordStartTime(recordStartNs);
        if (!m_encoder->start()) {
            qWarning().noquote() << texts.lateStartFailed;
            release();
            // The path was entered above, so it is taken back; the project must not name a track
            // that never started.
            projectPath.clear();
            return false;
        }
        if (paused)
            m_encoder->pause();
        qDebug().noquote() << texts.lateStarted;
    }
    qDebug().noquote() << texts.output << path;
    return true;
}

void SessionAudioTrack::release()
{
    // The member is null before the delete, so a finish report sent during destruction no longer
    // matches in onEncodingFinished().
    AudioEncoder *encoder = m_encoder;
    m_encoder = nullptr;
    delete encoder;
}

void SessionAudioTrack::onInitialized(bool success, const QString &codecName)
{
    if (success)
        qDebug().noquote() << textsOf(m_kind).ready << codecName;
    else
        qWarning().noquote() << textsOf(m_kind).initFailed;
}

void SessionAudioTrack::onEncodingError(const QString &error)
{
    qWarning().noquote() << textsOf(m_kind).encodingError << error;
    emit encodingError(QString::fromLatin1(textsOf(m_kind).track), error);
}

void SessionAudioTrack::onEncodingFinished()
{
    // An encoder replaced or released before its report came counts no more.
    if (sender() != m_encoder)
        return;
    qDebug().noquote() << textsOf(m_kind).done;
    // m_finished is not touched here; only setFinished() changes it.
    emit finished();
}
