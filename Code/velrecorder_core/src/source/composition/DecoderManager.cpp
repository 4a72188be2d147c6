/*
 * Opens a decoder for each video layer of a project and prepares the background for composition.
 * For each layer the path is resolved, the container opened, VAAPI tried first and software
 * second, and then one frame is decoded to learn where the video's time starts before the source
 * is rewound. A layer that fails is dropped without stopping the others. The manager's mode and
 * compositor choose between hardware and software decoding and between an uploaded background and
 * a plain image, so they must be set before anything is opened or loaded.
 */
#include "composition/DecoderManager.h"

#include "composition/DecodeKind.h"
#include "composition/GPUCompositor.h"
#include "composition/LayerFrameDecoding.h"
#include "media/FfmpegText.h"
#include "media/FrameImage.h"
#include "media/HardwareFrameDownload.h"
#include "media/MediaInput.h"
#include "media/VaapiDecoderOpen.h"
#include "playback/DecoderThreads.h"
#include "project/RecordMetadata.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libswscale/swscale.h>
}

namespace {

// Sets skip for layerType 2, which has no video here, and for types 0 and 1 when the project names
// no path for them. Another type without a path returns an empty string with skip left false, so
// the caller still tries to open it.
QString videoPathFor(const RecordMetadata &metadata, const LayerProperties &layer, bool *skip)
{
    *skip = false;
    if (layer.layerType == 2) {
        *skip = true;
        return QString();
    }
    const auto it = metadata.layerVideoPaths.constFind(layer.layerId);
    if (it == metadata.layerVideoPaths.constEnd() || it.value().isEmpty()) {
        if (layer.layerType == 0 || layer.layerType == 1) {
            qWarning().noquote() << "找不到图层" << layer.layerId << "的视频文件";
            *skip = true;
        }
        return QString();
    }
    // A relative path counts from the project's asset folder: "a.mp4" in "/p" becomes "/p/a.mp4".
    const QString path = it.value();
    if (QFileInfo(path).isRelative())
        return QDir(metadata.assetPath()).filePath(path);
    return path;
}

// On failure codecContext is null again, because avcodec_free_context() also clears the pointer it
// is given.
bool openSoftwareDecoder(LayerVideoSource *source)
{
    AVCodecParameters *par = source->formatContext->streams[source->streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        qWarning() << "找不到解码器:" << source->videoPath;
        return false;
    }
    source->codecContext = avcodec_alloc_context3(codec);
    if (!source->codecContext || avcodec_parameters_to_context(source->codecContext, par) < 0) {
        avcodec_free_context(&source->codecContext);
        qWarning() << "无法打开解码器:" << source->videoPath;
        return false;
    }
    // Thread settings and packet time base have to be in place before avcodec_open2(), which fixes
    // the threading for the life of the context.
    configureDecoderThreads(source->codecContext);
    source->codecContext->pkt_timebase = source->formatContext->streams[source->streamIndex]->time_base;
    if (avcodec_open2(source->codecContext, codec, nullptr) < 0) {
        avcodec_free_context(&source->codecContext);
        qWarning() << "无法打开解码器:" << source->videoPath;
        return false;
    }
    qDebug() << "使用软件解码器:" << codec->name;
    return true;
}

// Finds the first decodable frame's time, then puts the source back at the start.
void findFirstFrameTime(LayerVideoSource *source)
{
    AVStream *stream = source->formatContext->streams[source->streamIndex];
    // Without a seek there is no probing: firstFramePtsMs keeps its initial value and the source
    // stays where it is.
    if (av_seek_frame(source->formatContext, source->streamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        qWarning().noquote() << "无法定位到视频源" << source->layerId << "的第一帧，将假设PTS从0开始";
        return;
    }
    // A seek moves only the container; the decoder has to drop what it still holds from the old
    // position.
    avcodec_flush_buffers(source->codecContext);
    const int64_t pts = decodeFirstFramePts(source);
    if (pts != AV_NOPTS_VALUE) {
        // Stream units become milliseconds: pts 3000 with a time base of 1/90000 gives 33.
        source->firstFramePtsMs = av_rescale_q(pts, stream->time_base, AVRational { 1, 1000 });
        qDebug() << "视频源" << source->layerId << "第一帧PTS:" << source->firstFramePtsMs << "ms";
    }
    // Probing consumed packets, so the source is rewound. The reading state must be reset along
    // with it: a leftover next frame, end-of-input mark or picture would otherwise be taken for
    // the result of the first real read.
    av_seek_frame(source->formatContext, source->streamIndex, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(source->codecContext);
    source->lastPts = -1;
    source->inputEnded = false;
    av_frame_free(&source->nextFrame);
    source->currentFrame.reset();
    source->image = QImage();
}

// May return false with the container already open, so the caller has to run closeDecoder() on
// failure as well.
bool openSource(DecoderManager *manager, LayerVideoSource *source)
{
    const MediaInputResult input = openMediaInput(source->videoPath, AVMEDIA_TYPE_VIDEO, &source->formatContext);
    switch (input.step) {
    case MediaInputStep::Opened:
        break;
    case MediaInputStep::OpenInput:
        qWarning() << "无法打开视频文件:" << source->videoPath << "-" << avErrorText(input.error);
        return false;
    case MediaInputStep::StreamInfo:
        qWarning() << "无法获取流信息:" << source->videoPath;
        return false;
    case MediaInputStep::NoStream:
        qWarning() << "找不到视频流:" << source->videoPath;
        return false;
    }
    source->streamIndex = input.streamIndex;
    AVCodecParameters *par = source->formatContext->streams[source->streamIndex]->codecpar;
    // A refused hardware decoder is not an error; software takes over on the same open container.
    // Only this path builds the scaler here, since the pixel format of software frames is already
    // known from the codec context.
    if (!manager->initHardwareDecoder(source, par)) {
        if (!openSoftwareDecoder(source))
            return false;
        source->scaler = createRgbaScaler(source->codecContext->width, source->codecContext->height,
                                          source->codecContext->pix_fmt);
        // A scaler fits just one format and size, so those it was built for are kept beside it.
        source->scalerFormat = source->codecContext->pix_fmt;
        source->scalerSize = QSize(source->codecContext->width, source->codecContext->height);
    }
    qDebug() << "已打开视频源:" << source->layerId << "尺寸:" << source->codecContext->width << "x"
             << source->codecContext->height << "解码方式:" << decodeKindName(source->decodeKind, false);
    findFirstFrameTime(source);
    return true;
}

} // namespace

DecoderManager::DecoderManager() = default;

DecoderManager::~DecoderManager()
{
    close();
}

bool DecoderManager::initHardwareDecoder(LayerVideoSource *source, AVCodecParameters *)
{
    // CPU composition goes straight to software decoding, without probing any render node.
    if (mode != 1)
        return false;
    VaapiDecoder vaapi = openVaapiDecoder(source->formatContext, source->streamIndex, driRoot);
    if (!vaapi.context) {
        qInfo().noquote() << "[DecMgr] 硬件解码不可用，改用软件解码: " + source->videoPath + " - " + vaapi.failure;
        return false;
    }
    // The source takes over the context and the device. The other fields are set only after
    // success, so a refused attempt leaves the source untouched for the software decoder.
    source->codecContext = vaapi.context;
    source->hwDeviceContext = vaapi.device;
    source->download = std::make_unique<HardwareFrameDownload>();
    source->decodeKind = DecodeVAAPI;
    qDebug().noquote() << "[DecMgr] 硬件解码就绪: " + QString::fromLatin1(vaapi.context->codec->name) + " "
            + QString::fromLatin1(av_hwdevice_get_type_name(AV_HWDEVICE_TYPE_VAAPI)) + " " + vaapi.renderNode;
    return true;
}

// The list ends with AV_PIX_FMT_NONE. Picks the format belonging to the context's device type when
// the decoder offers it: with a VAAPI device, {VDPAU, VAAPI, YUV420P, NONE} yields VAAPI although
// it is not first.
int selectHardwarePixelFormat(AVCodecContext *context, const int *formats)
{
    if (!formats || formats[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_NONE;
    int wanted = AV_PIX_FMT_NONE;
    if (context && context->hw_device_ctx) {
        const auto *device = reinterpret_cast<const AVHWDeviceContext *>(context->hw_device_ctx->data);
        switch (device->type) {
        case AV_HWDEVICE_TYPE_CUDA: wanted = AV_PIX_FMT_CUDA; break;
        case AV_HWDEVICE_TYPE_DXVA2: wanted = AV_PIX_FMT_DXVA2_VLD; break;
        case AV_HWDEVICE_TYPE_QSV: wanted = AV_PIX_FMT_QSV; break;
        case AV_HWDEVICE_TYPE_VIDEOTOOLBOX: wanted = AV_PIX_FMT_VIDEOTOOLBOX; break;
        case AV_HWDEVICE_TYPE_D3D11VA: wanted = AV_PIX_FMT_D3D11; break;
        case AV_HWDEVICE_TYPE_VAAPI: wanted = AV_PIX_FMT_VAAPI; break;
        default: break;
        }
    }
    for (const int *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == wanted)
            return *f;
    }
    // Reached when the device's format is not offered, or when there is no known device: wanted is
    // then AV_PIX_FMT_NONE, which the loop stops at and never matches.
    return formats[0];
}

// Adds to the sources already held rather than replacing them; close() is what empties the list.
bool openVideoSources(DecoderManager *manager, RecordMetadata *metadata)
{
    if (!manager || !metadata)
        return false;
    for (const LayerProperties &layer : metadata->initialLayers) {
        bool skip = false;
        const QString path = videoPathFor(*metadata, layer, &skip);
        if (skip)
            continue;
        // Until it is appended the source belongs to this loop, which closes and deletes it on
        // failure; afterwards the manager owns it.
        auto *source = new LayerVideoSource;
        source->layerId = layer.layerId;
        source->videoPath = path;
        source->properties = layer;
        qDebug() << "openVideoSources - layerId:" << layer.layerId << "sourceRegion:" << layer.sourceRegion
                 << "isEmpty:" << layer.sourceRegion.isEmpty();
        if (!openSource(manager, source)) {
            source->closeDecoder();
            delete source;
            continue;
        }
        manager->sources.append(source);
    }
    return !manager->sources.isEmpty();
}

// One name per source in source order, repeats included: two VAAPI layers and a software one give
// "VAAPI;VAAPI;CPU". With no source open the text names the composition mode instead.
QString DecoderManager::decodeKindsText() const
{
    if (sources.isEmpty())
        return mode == 1 ? QStringLiteral("GPU") : QStringLiteral("CPU");
    QStringList names;
    for (const LayerVideoSource *s : sources)
        names.append(decodeKindName(s->decodeKind, true));
    return names.join(QLatin1Char(';'));
}

// Keeps mode, compositor and driRoot, so the manager can open sources again. A second call finds
// nothing left to free, which lets the destructor follow an explicit close().
void DecoderManager::close()
{
    background.reset();
    for (LayerVideoSource *s : std::as_const(sources)) {
        s->currentFrame.reset();
        s->spareFrame.reset();
        s->closeDecoder();
        delete s;
    }
    sources.clear();
}

// Replaces the current background before trying the upload, so after a false return the old one is
// gone and the new record has a key but no frame.
bool DecoderManager::setBackground(const QString &key, QImage image, const char *uploadFailedText,
                                   const QString &logName)
{
    background = std::make_unique<BackgroundSource>();
    background->key = key;
    // GPU mode without a compositor has nothing to upload with and keeps the image, as CPU mode
    // does.
    if (mode == 1 && compositor) {
        background->frame = compositor->createFrameFromImage(image);
        if (!background->frame) {
            qWarning() << uploadFailedText;
            return false;
        }
        qDebug().noquote() << logName << image.width() << "x" << image.height();
        return true;
    }
    background->image = std::move(image);
    return true;
}

bool DecoderManager::loadBackgroundImage(const QString &path)
{
    if (path.isEmpty())
        return false;
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "无法加载背景图片:" << path;
        return false;
    }
    // Whatever the file held, the picture goes on in one of two layouts with 8 bits each for red,
    // green, blue and alpha.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGBA8888)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    // setBackground() logs the upload itself, so only the kept-image case is logged here.
    const bool gpu = mode == 1 && compositor;
    const bool ok = setBackground(path, image, "创建背景图片GPUFrame失败", "[DecMgr] 背景图已上传GPU: " + path);
    if (ok && !gpu)
        qDebug() << "[DecMgr] 背景图已加载(CPU):" << path << image.width() << "x" << image.height();
    return ok;
}

bool DecoderManager::createBackgroundColor(const QString &colorText, int width, int height)
{
    if (colorText.isEmpty() || width < 1 || height < 1)
        return false;
    const QColor color(colorText);
    if (!color.isValid()) {
        qWarning() << "无效的背景颜色:" << colorText;
        return false;
    }
    const bool gpu = mode == 1 && compositor;
    // The prefix tells a colour's key from that of a picture, which is its bare path.
    const QString key = QStringLiteral("color:%1").arg(colorText);
    // "#ff0000" has alpha 255 and takes this branch; "#80ff0000" has alpha 128 and needs the
    // filled image below, even in GPU mode.
    if (gpu && color.alpha() == 255) {
        // The GPU composition clears the canvas to an opaque colour and never draws its
        // picture: no canvas-sized upload for it.
        background = std::make_unique<BackgroundSource>();
        background->key = key;
        background->color = color;
        qDebug().noquote() << "背景颜色由合成清屏绘制: " + colorText;
        return true;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    const bool ok = setBackground(key, image, "创建背景颜色GPUFrame失败",
                                  "背景颜色已上传到GPU: " + colorText + " 尺寸:");
    // Has to follow setBackground(), which creates a new record and would discard a colour set
    // earlier.
    if (ok)
        background->color = color;
    if (ok && !gpu)
        qDebug() << "背景颜色已生成（CPU模式）:" << colorText << "尺寸:" << width << "x" << height;
    return ok;
}
