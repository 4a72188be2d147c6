#pragma once

#include "audio/AudioData.h"
#include "audio/AudioFormat.h"
#include "audio/AudioMixer.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QObject>
#include <QString>

class AudioAppSourceListModel;
class AudioCapture;
class AudioOutputDeviceListModel;
class MicrophoneListModel;
class QElapsedTimer;
class QTimer;

// Owns every audio capture of the recorder and turns them into two streams on the GUI thread:
// system audio (audioCaptured) and microphone (microphoneCaptured). System audio comes from an
// output device, from one application, or from several applications mixed every 20 ms.
class VELRECORDER_CORE_EXPORT AudioManager : public QObject
{
    Q_OBJECT

public:
    enum AudioSourceMode {
        AudioSourceMode_Device = 0,
        AudioSourceMode_App = 1,
    };
    Q_ENUM(AudioSourceMode)

    explicit AudioManager(QObject *parent = nullptr);
    ~AudioManager() override;

    bool initAudioCapture();
    bool initMicrophoneCapture();

    void startAudioCapture();
    void stopAudioCapture();
    void startMicrophoneCapture();
    void stopMicrophoneCapture();

    // The steps behind startAudioCapture / startMicrophoneCapture once the choice is known:
    // an output device (empty: the default one), the processes to record, a microphone.
    bool startDeviceCapture(const QString &deviceId, const QElapsedTimer &elapsed);
    bool startApplicationCapture(const QList<quint32> &processIds, const QElapsedTimer &elapsed);
    void startMicrophoneOnDevice(const QString &deviceId);

    bool systemAudioEnabled() const { return m_systemAudioEnabled; }
    void setSystemAudioEnabled(bool enabled);
    bool microphoneEnabled() const { return m_microphoneEnabled; }
    void setMicrophoneEnabled(bool enabled);
    AudioSourceMode audioSourceMode() const { return m_audioSourceMode; }
    void setAudioSourceMode(AudioSourceMode mode);

    AudioCapture *audioCapture() const { return m_audioCapture; }
    AudioCapture *microphoneCapture() const { return m_microphoneCapture; }
    QList<AudioCapture *> applicationCaptures() const { return m_appCaptures; }

    void setAudioOutputDeviceListModel(AudioOutputDeviceListModel *model) { m_audioOutputDeviceListModel = model; }
    void setAudioAppSourceListModel(AudioAppSourceListModel *model) { m_audioAppSourceListModel = model; }
    void setMicrophoneListModel(MicrophoneListModel *model) { m_microphoneListModel = model; }

    bool hasActiveAudioCapture() const;
    bool isSystemAudioInputFormatEstablished() const;
    AudioFormat currentAudioFormat() const;
    // Bytes of the fullest application buffer not mixed yet.
    qsizetype pendingMixBytes() const { return m_mixer.backlogBytes(); }

signals:
    void systemAudioEnabledChanged();
    void microphoneEnabledChanged();
    void audioSourceModeChanged();
    void audioCaptured(AudioData audioData);
    void microphoneCaptured(AudioData audioData);
    void systemAudioInputFormatEstablished();
    void microphoneSuspectedBlocked(QString hint);

private slots:
    void onAudioCaptured(AudioData audioData);
    void onMicrophoneCaptured(AudioData audioData);
    void onAppAudioCaptured(int sourceIndex, AudioData audioData);
    void processMixedAudio();

private:
    void emitMixed(const QList<QByteArray> &chunks);
    void deleteAppCaptures();

    AudioCapture *m_audioCapture = nullptr;
    QList<AudioCapture *> m_appCaptures;
    bool m_systemAudioEnabled = true;
    AudioSourceMode m_audioSourceMode = AudioSourceMode_Device;
    AudioCapture *m_microphoneCapture = nullptr;
    bool m_microphoneEnabled = true;
    AudioMixer m_mixer;
    QTimer *m_mixTimer = nullptr;
    AudioOutputDeviceListModel *m_audioOutputDeviceListModel = nullptr;
    AudioAppSourceListModel *m_audioAppSourceListModel = nullptr;
    MicrophoneListModel *m_microphoneListModel = nullptr;

    static const int MIX_INTERVAL_MS;
};
