#pragma once

#include "export/ExportAudioSource.h"
#include "velrecorder_core_global.h"

#include <memory>

class RecordMetadata;

// The project's two recorded audio files (system audio and microphone) read together as one
// stream of interleaved 16-bit stereo at 48000 Hz. A muted or missing file is left out; a file
// that ends early contributes silence. Both are positioned together by source time.
class VELRECORDER_CORE_EXPORT ExportAudioMixer
{
public:
    ExportAudioMixer();
    ~ExportAudioMixer();

    // Opens the files the project names and does not mute (relative paths are taken inside the
    // project's assets folder). True when at least one opened.
    bool open(const RecordMetadata &metadata);
    // The files open() would take: resolved, empty when muted or not recorded.
    static void sourcePaths(const RecordMetadata &metadata, QString *systemAudio, QString *microphone);
    // Opens the files sourcePaths() gave (an empty path is left out). True when one opened.
    bool open(const QString &systemAudio, const QString &microphone);
    bool openSystemAudio(const QString &path);
    bool openMicrophone(const QString &path);
    bool hasSource() const { return m_system || m_microphone; }
    bool seek(int64_t sourceMs);
    // Appends exactly `frames` mixed frames to `out`.
    void read(int64_t frames, std::vector<int16_t> &out);
    void release();

    // Saturating sum of two blocks of interleaved samples into `a`.
    static void mixInto(std::vector<int16_t> &a, const std::vector<int16_t> &b);

private:
    std::unique_ptr<ExportAudioSource> m_system;
    std::unique_ptr<ExportAudioSource> m_microphone;
    std::vector<int16_t> m_scratch;
};
