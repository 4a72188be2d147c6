/*
 * Opens up to two audio files and reads them as one stream. open() drops earlier sources and opens
 * each path on its own, so one failing file does not cost the other; seek() moves both, and read()
 * then advances both by the same number of frames. With a single source the samples go straight to
 * the output, and with none it is filled with silence.
 */
#include "export/ExportAudioMixer.h"

#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

std::unique_ptr<ExportAudioSource> openSource(const QString &path, const char *opened, const char *missing,
                                              const char *failed)
{
    // An empty path means muted or not recorded, which is normal and gets no warning.
    if (path.isEmpty())
        return nullptr;
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << missing << path;
        return nullptr;
    }
    auto source = std::make_unique<ExportAudioSource>();
    QString error;
    if (!source->open(path, &error)) {
        qWarning().noquote() << failed << path << error;
        return nullptr;
    }
    qDebug().noquote() << opened << path;
    return source;
}

} // namespace

ExportAudioMixer::ExportAudioMixer() = default;
ExportAudioMixer::~ExportAudioMixer() = default;

bool ExportAudioMixer::openSystemAudio(const QString &path)
{
    // The assignment replaces an earlier source even when opening fails, leaving null.
    m_system = openSource(path, "已打开系统音频源:", "音频文件不存在:", "打开系统音频源失败:");
    return m_system != nullptr;
}

bool ExportAudioMixer::openMicrophone(const QString &path)
{
    m_microphone = openSource(path, "已打开麦克风音频源:", "麦克风音频文件不存在:", "打开麦克风音频源失败:");
    return m_microphone != nullptr;
}

void ExportAudioMixer::sourcePaths(const RecordMetadata &metadata, QString *systemAudio, QString *microphone)
{
    *systemAudio = metadata.muteSystemAudio ? QString() : metadata.resolveAssetFile(metadata.audioPath);
    *microphone = metadata.muteMicrophone ? QString() : metadata.resolveAssetFile(metadata.microphonePath);
}

bool ExportAudioMixer::open(const RecordMetadata &metadata)
{
    QString system, microphone;
    sourcePaths(metadata, &system, &microphone);
    return open(system, microphone);
}

bool ExportAudioMixer::open(const QString &systemAudio, const QString &microphone)
{
    release();
    openSystemAudio(systemAudio);
    openMicrophone(microphone);
    if (m_system && m_microphone)
        qDebug() << "音频混音模式: 系统音频 + 麦克风";
    return hasSource();
}

bool ExportAudioMixer::seek(int64_t sourceMs)
{
    bool ok = true;
    // The seek stands before "&& ok" so that both files are moved even if the first fails;
    // otherwise they would run apart.
    if (m_system)
        ok = m_system->seek(sourceMs) && ok;
    if (m_microphone)
        ok = m_microphone->seek(sourceMs) && ok;
    return ok;
}

void ExportAudioMixer::mixInto(std::vector<int16_t> &a, const std::vector<int16_t> &b)
{
    // Only the common length is mixed; a longer tail of a stays as it is.
    const size_t n = std::min(a.size(), b.size());
    // Added as int and then clamped: 30000 + 10000 gives 32767 instead of wrapping to a negative
    // sample.
    for (size_t i = 0; i < n; ++i)
        a[i] = int16_t(std::clamp(int(a[i]) + int(b[i]), -32768, 32767));
}

void ExportAudioMixer::read(int64_t frames, std::vector<int16_t> &out)
{
    if (frames <= 0)
        return;
    if (!m_system || !m_microphone) {
        if (ExportAudioSource *only = m_system ? m_system.get() : m_microphone.get())
            only->read(frames, out);
        else
            out.insert(out.end(), size_t(frames * ExportAudioSource::kChannels), 0);
        return;
    }
    // The output may already hold samples, so mixing starts where this call's block begins.
    const size_t at = out.size();
    m_system->read(frames, out);
    // read() appends, so the previous block has to go first.
    m_scratch.clear();
    m_microphone->read(frames, m_scratch);
    for (size_t i = 0; i < m_scratch.size() && at + i < out.size(); ++i)
        out[at + i] = int16_t(std::clamp(int(out[at + i]) + int(m_scratch[i]), -32768, 32767));
}

void ExportAudioMixer::release()
{
    m_system.reset();
    m_microphone.reset();
}
