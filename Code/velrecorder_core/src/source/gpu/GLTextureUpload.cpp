/*
 * Turns decoded pictures and images into GL textures and works out how their YUV converts to RGB.
 * uploadAvFrame() makes a new GPU frame, while reuploadAvFrame() refills one whose size and kind
 * still match; both go through uploadPlanes(), which creates a texture where the name is 0 and
 * overwrites it otherwise. BGRA takes one texture, NV12 and planar 4:2:0 take a luma and a chroma
 * texture. The functions that take `f` need its context current, and they put the unpack settings
 * they change back to the GL defaults.
 */
#include "gpu/GLTextureUpload.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

// Null `data` just allocates the storage. Rows are read with the unpack settings in force, so the
// caller sets alignment and row length first. Linear filtering without mipmaps keeps a
// single-level texture complete.
GLuint makeGLTexture(QOpenGLExtraFunctions *f, GLenum internal, GLenum format, int w, int h, const void *data)
{
    GLuint tex = 0;
    f->glGenTextures(1, &tex);
    f->glBindTexture(GL_TEXTURE_2D, tex);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

// A non-zero `texture` is overwritten in place and must already be at least as large as the image;
// 0 makes a new one.
GLuint uploadArgb32Texture(QOpenGLExtraFunctions *f, const QImage &argb32, GLuint texture)
{
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, not bytes: 7680 bytes per line are 1920 pixels of 4 bytes. This
    // lets padded rows upload without a copy.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(argb32.bytesPerLine() / 4));
    if (texture) {
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, argb32.width(), argb32.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                           argb32.constBits());
        f->glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        texture = makeGLTexture(f, GL_RGBA8, GL_BGRA, argb32.width(), argb32.height(), argb32.constBits());
    }
    // Pixel store settings stay with the context, and a row length left behind would skew the next
    // upload.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return texture;
}

namespace {

enum class Layout { None, Bgra, Nv12, Planar };

// Maps a pixel format to the way its planes are stored; None means it cannot be uploaded here.
Layout layoutOf(int format)
{
    switch (format) {
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        return Layout::Bgra;
    case AV_PIX_FMT_NV12:
        return Layout::Nv12;
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return Layout::Planar;
    default:
        return Layout::None;
    }
}

// One plane into a texture: new when `tex` is 0, else replaced in place (same size).
GLuint uploadPlane(QOpenGLExtraFunctions *f, GLuint tex, GLenum internal, GLenum format, int w, int h,
                   int bytesPerPixel, const uint8_t *data, int linesize)
{
    // A linesize of 1984 at 2 bytes per pixel gives 992 texels per row, padding included. The
    // division has to come out even, or rows would drift.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, linesize / bytesPerPixel);
    if (!tex) {
        tex = makeGLTexture(f, internal, format, w, h, data);
    } else {
        f->glBindTexture(GL_TEXTURE_2D, tex);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    return tex;
}

// Uploads every plane of `av` into the frame's textures (creating those that are 0).
void uploadPlanes(QOpenGLExtraFunctions *f, GPUFrame *frame, const AVFrame *av, Layout layout)
{
    const int tw = av->width;
    const int th = av->height;
    // Chroma is rounded up so that an odd last column or row keeps its sample: 1919 wide gives
    // 960, where plain halving gives 959.
    const int cw = (tw + 1) / 2;
    const int ch = (th + 1) / 2;
    // One-byte planes can have rows that are no multiple of 4 bytes, which the default alignment
    // would misread.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    switch (layout) {
    case Layout::Bgra:
        frame->texture = uploadPlane(f, frame->texture, GL_RGBA8, GL_BGRA, tw, th, 4, av->data[0], av->linesize[0]);
        break;
    case Layout::Nv12:
        frame->texture = uploadPlane(f, frame->texture, GL_R8, GL_RED, tw, th, 1, av->data[0], av->linesize[0]);
        frame->uvTexture = uploadPlane(f, frame->uvTexture, GL_RG8, GL_RG, cw, ch, 2, av->data[1], av->linesize[1]);
        break;
    case Layout::Planar: {
        // U and V go up interleaved, as NV12: the shader then samples two textures instead of
        // three, which on a software renderer is a quarter of the cost of drawing the layer,
        // against a fraction of a millisecond for interleaving here.
        thread_local std::vector<uint8_t> interleaved;
        // Kept per thread so that steady frames do not allocate again; 1920x1080 needs 960 * 2 *
        // 540 = 1036800 bytes.
        interleaved.resize(size_t(cw) * 2 * size_t(ch));
        for (int y = 0; y < ch; ++y) {
            const uint8_t *u = av->data[1] + size_t(y) * av->linesize[1];
            const uint8_t *v = av->data[2] + size_t(y) * av->linesize[2];
            uint8_t *uv = interleaved.data() + size_t(y) * cw * 2;
            for (int x = 0; x < cw; ++x) {
                uv[2 * x] = u[x];
                uv[2 * x + 1] = v[x];
            }
        }
        frame->texture = uploadPlane(f, frame->texture, GL_R8, GL_RED, tw, th, 1, av->data[0], av->linesize[0]);
        // The interleaved copy has no padding, so its line is exactly cw * 2 bytes.
        frame->uvTexture = uploadPlane(f, frame->uvTexture, GL_RG8, GL_RG, cw, ch, 2, interleaved.data(), cw * 2);
        break;
    }
    case Layout::None:
        break;
    }
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Checks the planes that uploadPlanes() will read, so a picture with a missing plane or an empty
// size is refused before any GL call.
bool hasPlanes(const AVFrame *av, Layout layout)
{
    if (!av->data[0] || av->width <= 0 || av->height <= 0)
        return false;
    if (layout == Layout::Nv12)
        return av->data[1] != nullptr;
    if (layout == Layout::Planar)
        return av->data[1] && av->data[2];
    return true;
}

} // namespace

bool isUploadableFrameFormat(int avPixelFormat)
{
    return layoutOf(avPixelFormat) != Layout::None;
}

// Copies the picture into new textures the frame owns. `width` and `height` are stored as given
// and may differ from the texture's own size. Returns null for null input, an unsupported format
// or missing planes.
GPUFramePtr uploadAvFrame(QOpenGLExtraFunctions *f, const AVFrame *av, int width, int height)
{
    if (!f || !av)
        return nullptr;
    const Layout layout = layoutOf(av->format);
    if (layout == Layout::None || !hasPlanes(av, layout))
        return nullptr;
    auto frame = std::make_unique<GPUFrame>();
    uploadPlanes(f, frame.get(), av, layout);
    frame->kind = 1;
    frame->textureWidth = av->width;
    frame->textureHeight = av->height;
    frame->width = width;
    frame->height = height;
    frame->context = QOpenGLContext::currentContext();
    frame->ownsTexture = true;
    // The swizzle is stored in the texture, so it holds for later draws and is what
    // reuploadAvFrame() checks.
    if (layout == Layout::Bgra) {
        f->glBindTexture(GL_TEXTURE_2D, frame->texture);
        // The fourth byte of BGR0 is padding, not alpha.
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, av->format == AV_PIX_FMT_BGR0 ? GL_ONE : GL_ALPHA);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        frame->isNV12 = true;
        yuvColourOfFrame(av, &frame->yuvMatrix, &frame->yuvFullRange);
    }
    if (!frame->texture || (frame->isNV12 && !frame->uvTexture))
        return nullptr;
    return frame;
}

// All checks come before the first upload, so on false the frame's pixels are unchanged and the
// caller can make a new frame instead.
bool reuploadAvFrame(QOpenGLExtraFunctions *f, GPUFrame *frame, const AVFrame *av)
{
    if (!f || !frame || !av || !frame->ownsTexture || !frame->texture)
        return false;
    const Layout layout = layoutOf(av->format);
    if (layout == Layout::None || !hasPlanes(av, layout) || frame->textureWidth != av->width
        || frame->textureHeight != av->height)
        return false;
    // NV12 and planar pictures are held alike (one RG8 chroma texture), so either refills either.
    const bool yuv = frame->isNV12;
    // Refuses a change of kind: a BGRA picture for a YUV frame compares true == true, a YUV
    // picture for a BGRA frame false == false.
    if ((layout == Layout::Bgra) == yuv)
        return false;
    if (layout == Layout::Bgra) {
        // The alpha swizzle depends on BGRA/BGR0; keep a frame only for the same one.
        GLint swizzle = GL_ALPHA;
        f->glBindTexture(GL_TEXTURE_2D, frame->texture);
        f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, &swizzle);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        // GL_ONE means the texture was made for BGR0, so a BGRA picture would lose its alpha, and
        // the reverse would show padding as alpha.
        if ((swizzle == GL_ONE) != (av->format == AV_PIX_FMT_BGR0))
            return false;
    }
    uploadPlanes(f, frame, av, layout);
    // Matrix and range can change from picture to picture even at the same size, so they are read
    // again.
    if (yuv)
        yuvColourOfFrame(av, &frame->yuvMatrix, &frame->yuvFullRange);
    return true;
}

// Either output pointer may be null when the caller does not need it.
void yuvColourOfFrame(const AVFrame *av, int32_t *matrix, bool *fullRange)
{
    int32_t m = GPUFrame::Bt709;
    switch (av->colorspace) {
    case AVCOL_SPC_BT709:
        m = GPUFrame::Bt709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        m = GPUFrame::Bt601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        m = GPUFrame::Bt2020;
        break;
    default:
        // Unspecified and unlisted colour spaces go by height: 576 lines count as standard
        // definition and get Bt601, 720 lines get Bt709.
        m = av->height > 576 ? GPUFrame::Bt709 : GPUFrame::Bt601;
        break;
    }
    if (matrix)
        *matrix = m;
    // The YUVJ formats imply full range whatever color_range says.
    if (fullRange)
        *fullRange = av->color_range == AVCOL_RANGE_JPEG || av->format == AV_PIX_FMT_YUVJ420P
            || av->format == AV_PIX_FMT_YUVJ422P || av->format == AV_PIX_FMT_YUVJ444P;
}

// Fills a row-major matrix (rows R, G, B; columns Y, U, V) meant for samples that first have
// `offset` subtracted and are then multiplied by `scale`. A matrix value other than Bt601 or
// Bt2020 is treated as Bt709.
void yuvToRgbCoefficients(int32_t matrix, bool fullRange, float m[9], float offset[3], float scale[3])
{
    double kr = 0.2126, kb = 0.0722;
    if (matrix == GPUFrame::Bt601) {
        kr = 0.299;
        kb = 0.114;
    } else if (matrix == GPUFrame::Bt2020) {
        kr = 0.2627;
        kb = 0.0593;
    }
    // The three luma weights add up to 1. For Bt709 kg is 0.7152, so R = Y + 1.5748 V, G = Y -
    // 0.1873 U - 0.4681 V and B = Y + 1.8556 U.
    const double kg = 1.0 - kr - kb;
    const float rows[9] = { 1.0f, 0.0f, float(2.0 * (1.0 - kr)),
                            1.0f, float(-2.0 * kb * (1.0 - kb) / kg), float(-2.0 * kr * (1.0 - kr) / kg),
                            1.0f, float(2.0 * (1.0 - kb)), 0.0f };
    std::copy(rows, rows + 9, m);
    if (fullRange) {
        // Full range leaves luma as it is; chroma still has its zero at 128.
        offset[0] = 0.0f;
        offset[1] = offset[2] = 128.0f / 255.0f;
        scale[0] = scale[1] = scale[2] = 1.0f;
    } else {
        // Limited range stretches luma 16..235 to 0..1, as (235 - 16) / 219 = 1, and chroma
        // 16..240 to -0.5..0.5, as (240 - 128) / 224 = 0.5.
        offset[0] = 16.0f / 255.0f;
        offset[1] = offset[2] = 128.0f / 255.0f;
        scale[0] = 255.0f / 219.0f;
        scale[1] = scale[2] = 255.0f / 224.0f;
    }
}
