#pragma once

#include "export/ClipSegment.h"
#include "export/ExportComposer.h"
#include "velrecorder_core_global.h"

#include <QElapsedTimer>
#include <QList>

#include <atomic>
#include <memory>

class ExportFrameSource;
class HardwareEncoderProbe;
class RecordMetadata;
struct AVFormatContext;

// Renders a whole project into one MP4 file: maps the timeline's clips (cuts and speeds) to
// output frames, has each frame composed (on the GPU when it can, else on the CPU, both through
// the same clip mapping), encodes it, drives the sound through the same clips (mutes honoured,
// one AAC stream), reports progress and stops at the next frame when cancelled. A failed sound
// fails the export. The file is left complete on success and removed by the controller when
// cancelled.
class VELRECORDER_CORE_EXPORT ExportLoop : public ExportComposer
{
    Q_OBJECT
public:
    explicit ExportLoop(std::unique_ptr<ExportFrameSource> source,
                        std::shared_ptr<HardwareEncoderProbe> probe = nullptr);
    ~ExportLoop() override;

    bool loadMetadata(const QString &path) override;
    std::shared_ptr<const RecordMetadata> metadata() const override { return m_metadata; }
    QSize canvasSize() const override;
    int audioBitRate() const override { return m_audioBitRate; }
    void setExportSettings(const ExportSettings &settings) override { m_settings = settings; }
    bool startCompose() override;
    void requestCancel() override { m_cancelRequested = true; }
    bool isComposing() const override { return m_composing.load(); }
    QString lastError() const override { return m_lastError; }

    void setUseGpu(bool useGpu) { m_useGpu = useGpu; }
    // The file of an export: an empty path gives "<assets>/<projectName>.mp4", a folder (or a
    // missing path without suffix) "<folder>/<projectName>.mp4", a file without suffix gets ".mp4".
    static QString resolveOutputPath(const QString &path, const QString &assetFolder, const QString &projectName);

private:
    bool fail(const QString &text);
    bool openOutput(const QString &path);
    void closeOutput();

    std::unique_ptr<ExportFrameSource> m_source;
    std::shared_ptr<HardwareEncoderProbe> m_probe;
    std::shared_ptr<const RecordMetadata> m_metadata;
    // Taken on the loading thread; the export thread reads only these copies.
    QList<ClipSlice> m_slices;
    QString m_systemAudio;
    QString m_microphone;
    QString m_assetFolder;
    QString m_projectName;
    ExportSettings m_settings;
    int m_audioBitRate = 192000;
    bool m_useGpu = true;
    std::atomic<bool> m_composing{false};
    std::atomic<bool> m_cancelRequested{false};
    QString m_lastError;
    AVFormatContext *m_format = nullptr;
};
