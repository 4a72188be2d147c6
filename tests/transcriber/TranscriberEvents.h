#pragma once

#include "TranscriptionTypes.h"

#include <QObject>
#include <QStringList>
#include <QThread>

// Records what a transcriber reports, as the core receives it: through connections made by
// signature strings, delivered on the thread this object lives in.
class TranscriberEvents : public QObject
{
    Q_OBJECT

public:
    QList<TranscribeStatus> statuses;
    QList<float> progress;
    QList<TranscriptSegment> segments;
    QList<TranscriptResult> completed;
    QStringList failed;
    QList<bool> modelLoads;
    QStringList modelLoadErrors;
    QList<bool> modelLoadedChanges;
    bool offThread = false;

    int finishedTasks() const { return int(completed.size() + failed.size()); }

    void clear()
    {
        statuses.clear();
        progress.clear();
        segments.clear();
        completed.clear();
        failed.clear();
        modelLoads.clear();
        modelLoadErrors.clear();
        modelLoadedChanges.clear();
        offThread = false;
    }

public slots:
    void onStatusChanged(TranscribeStatus status) { note(); statuses.append(status); }
    void onProgressChanged(float value) { note(); progress.append(value); }
    void onSegmentReady(TranscriptSegment segment) { note(); segments.append(segment); }
    void onCompleted(TranscriptResult result) { note(); completed.append(result); }
    void onFailed(QString error) { note(); failed.append(error); }
    void onModelLoaded(bool success, QString error)
    {
        note();
        modelLoads.append(success);
        modelLoadErrors.append(error);
    }
    void onModelLoadedChanged(bool loaded) { note(); modelLoadedChanges.append(loaded); }

private:
    void note()
    {
        if (QThread::currentThread() != thread())
            offThread = true;
    }
};

// Calls the transcriber's cancel() by name, on the thread that emits the signal it is hooked to:
// at the start of a task (status Transcribing) or once recognition has made progress.
class CancelOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit CancelOnSignal(QObject *transcriber) : m_transcriber(transcriber) {}

public slots:
    void onStatusChanged(TranscribeStatus status)
    {
        if (status == TranscribeStatus_Transcribing)
            QMetaObject::invokeMethod(m_transcriber, "cancel", Qt::DirectConnection);
    }
    void onProgressChanged(float value)
    {
        if (value > 0.0f && value < 1.0f)
            QMetaObject::invokeMethod(m_transcriber, "cancel", Qt::DirectConnection);
    }

private:
    QObject *m_transcriber;
};
