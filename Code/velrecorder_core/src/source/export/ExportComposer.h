#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class RecordMetadata;

// The output an export controller asks for.
struct ExportSettings
{
    int width = 1920;
    int height = 1080;
    int frameRate = 30;
    int quality = 1;  // ExportController::Quality
    QString outputPath;
};

// What the export controller needs of the composer that renders a project into a file. The
// controller loads and configures it on the GUI thread and runs startCompose() on its worker
// thread; the composer's signals are emitted on that worker thread.
class VELRECORDER_CORE_EXPORT ExportComposer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ExportComposer() override;

    virtual bool loadMetadata(const QString &path) = 0;
    // The loaded project; null before a successful load.
    virtual std::shared_ptr<const RecordMetadata> metadata() const = 0;
    // The project's own canvas size, whatever an earlier export was set to.
    virtual QSize canvasSize() const = 0;
    virtual int audioBitRate() const = 0;
    virtual void setExportSettings(const ExportSettings &settings) = 0;
    // Runs the whole export on the calling thread. Ends with exactly one of composingFinished,
    // composingError or composingCancelled once frames are being composed; an earlier failure
    // returns false with lastError() set and no signal.
    virtual bool startCompose() = 0;
    // Thread-safe: the running export stops at its next frame.
    virtual void requestCancel() = 0;
    virtual bool isComposing() const = 0;
    virtual QString lastError() const = 0;

signals:
    void progressUpdated(double progress, qlonglong currentFrame, qlonglong totalFrames);
    void composingFinished(QString outputPath);
    void composingError(QString error);
    void composingCancelled();
};

using ExportComposerFactory = std::function<std::unique_ptr<ExportComposer>()>;
