#pragma once

#include "audio/AudioFormat.h"

#include <QObject>
#include <QString>

class AudioEncoder;

// One sound file of a recording session, the system audio or the microphone: its encoder,
// made in the session folder and started at once when the session already records, and the
// encoder's reports with the track's name. Runs on the session's (GUI) thread.
class SessionAudioTrack : public QObject
{
    Q_OBJECT
public:
    enum Kind { SystemAudio, Microphone };

    explicit SessionAudioTrack(Kind kind, QObject *parent = nullptr);
    ~SessionAudioTrack() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    AudioEncoder *encoder() const { return m_encoder; }
    bool isFinished() const { return m_finished; }
    void setFinished(bool finished) { m_finished = finished; }

    // Makes a new encoder writing the track's file in `folder`; `projectPath` (the project's
    // entry for the track) names the file once it exists. A session already recording since
    // `recordStartNs` starts the encoder now, paused when it is. True too when disabled.
    bool initialize(const QString &folder, const AudioFormat &inputFormat, QString &projectPath, bool recording,
                    qint64 recordStartNs, bool paused);
    // Deletes the encoder; the file stays.
    void release();

signals:
    // The current encoder has written the end of its file.
    void finished();
    // "audio" or "microphone", and the encoder's message.
    void encodingError(QString track, QString error);

private:
    void onInitialized(bool success, const QString &codecName);
    void onEncodingError(const QString &error);
    void onEncodingFinished();

    const Kind m_kind;
    bool m_enabled = false;
    bool m_finished = false;
    AudioEncoder *m_encoder = nullptr;
};
