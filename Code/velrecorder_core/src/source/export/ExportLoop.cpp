/*
 * Runs an export from project to finished file. loadMetadata() copies what startCompose() needs;
 * startCompose() then prepares the source, opens the container and the encoders, writes the
 * header, walks the clip segments frame by frame, flushes the video, finishes the sound and writes
 * the trailer. Streams must exist before the header and the header before the packets, so this
 * order is fixed. Cancelling is an atomic flag read once per frame, and m_composing refuses a
 * second run while one is active.
 */
#include "export/ExportLoop.h"

#include "composition/GPUCompositor.h"
#include "export/ExportAudioProcessor.h"
#include "export/ExportFrameSource.h"
#include "export/ExportVideoEncoder.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "media/FfmpegText.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

ExportLoop::ExportLoop(std::unique_ptr<ExportFrameSource> source, std::shared_ptr<HardwareEncoderProbe> probe)
    : m_source(std::move(source))
    , m_probe(std::move(probe))
{
}

ExportLoop::~ExportLoop()
{
    closeOutput();
}

bool ExportLoop::loadMetadata(const QString &path)
{
    auto metadata = std::make_shared<RecordMetadata>();
    if (!metadata->load(path))
        return false;
    // The source is asked first, so a refusal leaves the slices and paths of the previous project
    // in place.
    if (m_source) {
        QString error;
        if (!m_source->load(metadata, &error)) {
            m_lastError = error;
            return false;
        }
    }
    m_slices.clear();
    for (const VideoClip &clip : metadata->videoClipListModel()->records())
        m_slices.append(ClipSlice{clip.startMs(), clip.endMs(), clip.speed()});
    // A project without clips plays its whole duration once at normal speed.
    if (m_slices.isEmpty())
        m_slices.append(ClipSlice{0, metadata->duration, 1.0});
    ExportAudioMixer::sourcePaths(*metadata, &m_systemAudio, &m_microphone);
    m_assetFolder = metadata->assetPath();
    m_projectName = metadata->projectName;
    m_metadata = std::move(metadata);
    return true;
}

QSize ExportLoop::canvasSize() const
{
    if (!m_metadata)
        return {};
    QSize size = m_metadata->canvasSize;
    // Canvas sizes are even: an odd side grows by one pixel.
    return QSize(size.width() + size.width() % 2, size.height() + size.height() % 2);
}

QString ExportLoop::resolveOutputPath(const QString &path, const QString &assetFolder, const QString &projectName)
{
    const QString name = projectName + QStringLiteral(".mp4");
    if (path.isEmpty())
        return QDir(assetFolder).filePath(name);
    const QFileInfo info(path);
    // A missing path without suffix counts as a folder: for project Talk, "out/demo" gives
    // "out/demo/Talk.mp4", while an existing file "out/demo" gives "out/demo.mp4" below.
    if (info.isDir() || (!info.exists() && info.suffix().isEmpty()))
        return QDir(path).filePath(name);
    if (info.suffix().isEmpty())
        return path + QStringLiteral(".mp4");
    return path;
}

// Returns false in every case, so callers can write `ok = test || fail(...)` or `failed =
// !fail(...)` and record the text in the same step.
bool ExportLoop::fail(const QString &text)
{
    m_lastError = text;
    qWarning().noquote() << "[Compositor] 错误:" << text;
    return false;
}

bool ExportLoop::openOutput(const QString &path)
{
    const int ret = avformat_alloc_output_context2(&m_format, nullptr, "mp4", path.toUtf8().constData());
    if (ret < 0 || !m_format)
        return fail(QStringLiteral("无法创建输出格式上下文"));
    return true;
}

void ExportLoop::closeOutput()
{
    if (!m_format)
        return;
    // pb is null until avio_open() succeeds, so a set-up that stopped earlier has no file to
    // close.
    if (m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
}

bool ExportLoop::startCompose()
{
    // exchange() tests and sets in one step, so of two simultaneous calls only one goes on.
    if (m_composing.exchange(true))
        return fail(QStringLiteral("合成已在进行中"));
    // Clears the flag on every return below. It is declared after the test, so a refused call does
    // not clear the flag of the running one.
    struct Done
    {
        std::atomic<bool> &flag;
        ~Done() { flag = false; }
    } done{m_composing};
    // A cancel requested before this point is forgotten.
    m_cancelRequested = false;
    m_lastError.clear();
    if (!m_metadata)
        return fail(QStringLiteral("未加载元数据"));

    const int fps = m_settings.frameRate > 0 ? m_settings.frameRate : 30;
    const QList<ClipSegment> segments = ClipSegments::build(m_slices, fps);
    const int64_t total = ClipSegments::totalFrames(segments);
    if (total <= 0)
        return fail(QStringLiteral("无效的视频时长"));
    const QString path = resolveOutputPath(m_settings.outputPath, m_assetFolder, m_projectName);
    // 4:2:0 chroma needs even sides: 1921x1080 becomes 1922x1080.
    const QSize size(m_settings.width + m_settings.width % 2, m_settings.height + m_settings.height % 2);

    QString error;
    if (!m_source || !m_source->prepare(size, fps, m_useGpu, &error)) {
        if (m_source)
            m_source->release();
        return fail(error.isEmpty() ? QStringLiteral("没有可用的视频源") : error);
    }
    GPUCompositor *compositor = m_source->compositor();
    qDebug().noquote() << "[Compositor] 开始合成 输出:" << path << size.width() << "x" << size.height() << fps
                       << "fps 帧数:" << total << "模式:" << (compositor ? "GPU" : "CPU");

    ExportAudioProcessor audio;
    audio.sources().open(m_systemAudio, m_microphone);
    ExportVideoEncoder encoder(m_probe);
    encoder.width = size.width();
    encoder.height = size.height();
    encoder.fps = fps;
    encoder.quality = m_settings.quality;
    encoder.outputPath = path;
    // Hardware encoding is tried only when frames are composed on the GPU.
    encoder.tryHardware = compositor != nullptr;
    encoder.compositor = compositor;

    // The encoder goes first: its close() still needs the compositor obtained from the source, and
    // nulls its pointer to it, so the encoder's destructor touches no GL later. The container goes
    // last because the streams belong to it.
    auto release = [&] {
        encoder.close();
        audio.release();
        m_source->release();
        closeOutput();
    };
    bool ok = openOutput(path);
    if (ok) {
        encoder.formatContext = m_format;
        ok = encoder.initialize() || fail(encoder.lastError);
    }
    // Only a stream that will be fed is added: one AAC stream, or none without sound.
    if (ok && audio.hasSource() && !audio.initEncoder(m_format, m_audioBitRate))
        ok = fail(QStringLiteral("音频编码器初始化失败: %1").arg(audio.lastError()));
    if (ok) {
        // Opening for writing truncates an existing file, so it waits until the encoders are
        // ready.
        const int ret = avio_open(&m_format->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE);
        ok = ret >= 0 || fail(QStringLiteral("无法打开输出文件: %1").arg(path));
    }
    if (ok)
        ok = avformat_write_header(m_format, nullptr) >= 0 || fail(QStringLiteral("无法写入文件头"));
    if (!ok) {
        release();
        m_lastError = m_lastError.isEmpty() ? QStringLiteral("无法创建输出文件") : m_lastError;
        return false;
    }

    QElapsedTimer elapsed;
    elapsed.start();
    QImage canvas;
    if (!compositor)
        canvas = QImage(size, QImage::Format_ARGB32);
    bool cancelled = false;
    bool failed = false;
    for (const ClipSegment &segment : segments) {
        // Clips may jump in the source, so the sound is repositioned at the start of each segment.
        if (audio.hasEncoder())
            audio.seek(segment.sourceStartMs, ClipSegments::frameTimeMs(segment.firstFrame, fps));
        for (int64_t frame = segment.firstFrame; frame <= segment.lastFrame; ++frame) {
            if (m_cancelRequested.load()) {
                cancelled = true;
                break;
            }
            const int64_t sourceMs = ClipSegments::sourceTimeMs(segment, frame, fps);
            const int64_t timelineMs = ClipSegments::frameTimeMs(frame, fps);
            // Frames count from 1 while timestamps count from 0, hence frame - 1: frame 31 at 30
            // fps is stamped 30, one second in.
            if (compositor) {
                GPUFrame *composed = m_source->composeGpu(sourceMs, timelineMs);
                if (!composed) {
                    failed = !fail(QStringLiteral("GPU 合成失败"));
                } else if (!encoder.encodeGpuFrame(composed, frame - 1)) {
                    failed = !fail(encoder.lastError);
                }
            } else {
                canvas.fill(Qt::black);
                if (!m_source->composeCpu(&canvas, sourceMs, timelineMs))
                    failed = !fail(QStringLiteral("CPU 合成失败"));
                else if (!encoder.encodeImage(canvas, frame - 1))
                    failed = !fail(encoder.lastError);
            }
            if (failed)
                break;
            // A chunk length of zero or less means no sound is due at this frame.
            if (const int64_t ms = ClipSegments::audioChunkMs(segment, frame, fps); ms > 0 && audio.hasEncoder())
                audio.encodeChunk(ms, segment.speed);
            if (frame % 30 == 0 || frame == total)
                emit progressUpdated(double(frame) / double(total), frame, total);
        }
        if (cancelled || failed)
            break;
    }

    if (cancelled) {
        qDebug() << "[Compositor] 合成已取消 已耗时" << elapsed.elapsed() << "ms";
        // Released before the signal, so the file is already closed, without a trailer, when a
        // receiver removes it.
        release();
        emit composingCancelled();
        return false;
    }
    if (!failed) {
        // The last frames may still sit in the readback ring or the encoder; flush() writes them
        // before the sound is closed at the video's length: 90 frames at 30 fps give 3000 ms.
        if (!encoder.flush())
            failed = !fail(QStringLiteral("视频编码失败: %1").arg(encoder.lastError));
        else if (audio.hasEncoder() && !audio.finish(total * 1000 / fps))
            failed = !fail(QStringLiteral("音频导出失败: %1").arg(audio.lastError()));
    }
    if (!failed) {
        // The trailer completes the MP4 index, so it is written after the last packet and while
        // the file is still open.
        const int ret = av_write_trailer(m_format);
        if (ret < 0)
            failed = !fail(QStringLiteral("无法写入文件尾: %1").arg(avErrorText(ret)));
    }
    if (failed) {
        qWarning() << "[Compositor] 合成失败 已耗时" << elapsed.elapsed() << "ms";
        release();
        emit composingError(m_lastError);
        return false;
    }
    const qint64 ms = elapsed.elapsed();
    qDebug().noquote() << "[Compositor] 合成完成 输出:" << path << "帧数:" << total << "耗时:" << ms / 60000 << "分"
                       << (ms / 1000) % 60 << "秒" << "平均" << QString::number(double(ms) / double(total), 'f', 2)
                       << "ms/帧";
    release();
    emit composingFinished(path);
    return true;
}
