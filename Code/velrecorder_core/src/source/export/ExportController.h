#pragma once

#include "export/ExportComposer.h"
#include "velrecorder_core_global.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <thread>

// Turns the open project into an MP4 file for the export dialog: loads the project into a
// composer of its own, applies the chosen format, resolution, frame rate, quality, folder and
// name, finds a free file name, runs the export on a worker thread and relays its progress and
// its one end (finished, failed or cancelled) to QML. A cancelled export's partial file is
// deleted. Destroying the controller, close() and load() stop and join a running export first.
class VELRECORDER_CORE_EXPORT ExportController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ExportController comes from OrvaneEditor.exportController()")
    Q_PROPERTY(QString defaultExportFileName READ defaultExportFileName NOTIFY defaultExportFileNameChanged FINAL)
    Q_PROPERTY(qint64 exportFileSizeEstimate READ exportFileSizeEstimate NOTIFY exportFileSizeEstimateChanged FINAL)

public:
    enum FileFormat { FileFormat_MP4 = 0 };
    Q_ENUM(FileFormat)
    enum Resolution { Original = 0, Res_4K = 1, Res_2K = 2, Res_1080P = 3, Res_720P = 4 };
    Q_ENUM(Resolution)
    enum FrameRate { Fps_60 = 0, Fps_50 = 1, Fps_30 = 2, Fps_25 = 3, Fps_24 = 4, Fps_20 = 5, Fps_10 = 6 };
    Q_ENUM(FrameRate)
    enum Quality { Quality_Best = 0, Quality_High = 1, Quality_Medium = 2, Quality_Low = 3 };
    Q_ENUM(Quality)

    // `factory` makes the composer of each load(); without one the default factory is used.
    explicit ExportController(const QString &metaPath, ExportComposerFactory factory = {});
    ~ExportController() override;

    // The composer every controller uses unless it is given a factory of its own.
    static void setDefaultComposerFactory(ExportComposerFactory factory);

    QString defaultExportFileName() const;
    qint64 exportFileSizeEstimate() const;
    bool isExporting() const { return m_running.load(); }

    // Pure rules, public for their tables.
    static QSize exportSize(const QSize &canvas, int resolution);
    static int frameRateValue(int frameRate);
    static QString uniqueOutputPath(const QString &folder, const QString &name);
    static qint64 estimateBytes(qint64 durationMs, int audioBitRate, const QSize &canvas, int resolution,
                                int frameRate, int quality);

    Q_INVOKABLE bool load();
    Q_INVOKABLE void close();
    Q_INVOKABLE void setOutputFileName(const QString &outputFileName);
    Q_INVOKABLE void setOutputPath(const QString &outputPath);
    Q_INVOKABLE void setFileFormat(ExportController::FileFormat format);
    Q_INVOKABLE void setResolution(ExportController::Resolution resolution);
    Q_INVOKABLE void setFrameRate(ExportController::FrameRate frameRate);
    Q_INVOKABLE void setQuality(ExportController::Quality quality);
    Q_INVOKABLE void setExportParam(ExportController::FileFormat format, ExportController::Resolution resolution,
                                    ExportController::FrameRate frameRate, ExportController::Quality quality);
    Q_INVOKABLE void startExport();
    Q_INVOKABLE void cancelExport();

signals:
    void defaultExportFileNameChanged();
    void exportFileSizeEstimateChanged();
    void updateProgress(float progress);
    void exportFinished(QString outputPath);
    void exportError(QString error);
    void exportCancelled();

private slots:
    void onComposeProgressUpdated(double progress, qlonglong currentFrame, qlonglong totalFrames);
    void onComposeFinished(QString outputPath);
    void onComposeError(QString error);
    void onComposeCancelled();

private:
    void exportThread(quint64 exportId);
    void onWorkerEnded(quint64 exportId, bool ok, const QString &error);
    void stopWorker();
    // Waits for the worker to end, serving its calls to the GUI thread meanwhile.
    void waitForWorker();
    bool takeTerminal();
    void deletePartialFile();

    QString m_metaPath;
    bool m_loaded = false;
    QString m_outputFileName;
    QString m_outputPath;
    FileFormat m_fileFormat = FileFormat_MP4;
    Resolution m_resolution = Original;
    FrameRate m_frameRate = Fps_30;
    Quality m_quality = Quality_High;
    ExportComposerFactory m_factory;
    std::shared_ptr<ExportComposer> m_composer;
    std::thread m_exportThread;
    QString m_currentOutputPath;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelRequested{false};
    quint64 m_exportId = 0;      // the export the relayed signals belong to; 0: none
    bool m_terminalSent = true;  // the current export has had its one end signal
    float m_lastProgress = -1.0f;
};
