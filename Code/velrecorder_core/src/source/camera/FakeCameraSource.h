#pragma once

#include "CameraSource.h"
#include "velrecorder_core_global.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

// One scripted answer of the fake camera.
struct VELRECORDER_CORE_EXPORT FakeCameraRead
{
    enum Kind {
        Picture,      // a sample with these bytes
        Failure,      // a failed read with this status
        Tick,         // a successful read without a sample
        EndOfStream,
        Refusal,      // the read request itself is refused with errorCode
    };

    Kind kind = Picture;
    CameraReadStatus status = CameraReadStatus::Ok;
    int errorCode = 0;
    QByteArray data;
    int bytesPerLine = 0;
    CameraColorRange range = CameraColorRange::Limited;

    static FakeCameraRead picture(const QByteArray &data, int bytesPerLine = 0,
                                  CameraColorRange range = CameraColorRange::Limited);
    static FakeCameraRead failure(CameraReadStatus status, int errorCode);
    static FakeCameraRead tick();
    static FakeCameraRead endOfStream();
    static FakeCameraRead refusal(int errorCode);
};

// What a test can see of a fake camera's use: shared between the backend and the sources it
// opened, on the GUI thread.
struct FakeCameraState
{
    CameraFormatList formats;
    QList<FakeCameraRead> script;
    // Answers every request once the script is used up, paced at steadyIntervalMs; without it
    // later requests stay unanswered, like a camera that went quiet.
    bool hasSteadyPicture = false;
    FakeCameraRead steadyPicture;
    int steadyIntervalMs = 33;
    bool refuseFormat = false;

    int opens = 0;
    int requests = 0;
    int stops = 0;
    bool streaming = false;
    CameraFormat chosenFormat;
};

// The deterministic camera of the tests: its formats and answers come from a script. Answers
// are delivered on the thread that asks (the GUI thread), scripted ones at once, steady ones
// by timer.
class VELRECORDER_CORE_EXPORT FakeCameraSource : public CameraSource
{
public:
    explicit FakeCameraSource(std::shared_ptr<FakeCameraState> state);
    ~FakeCameraSource() override;

    CameraFormatList nativeFormats() override;
    bool setFormat(const CameraFormat &format) override;
    CameraFormat currentFormat() const override;
    void setReadHandler(ReadHandler handler) override;
    int requestRead() override;
    void stop() override;

private:
    void deliver(const FakeCameraRead &read);

    std::shared_ptr<FakeCameraState> m_state;
    ReadHandler m_handler;
    bool m_stopped = false;
    // Context of the pacing timers: deleting it cancels what is still scheduled.
    std::unique_ptr<QObject> m_timerContext;
};
