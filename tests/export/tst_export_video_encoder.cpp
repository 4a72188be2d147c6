// The export's H.264 encoder: libx264 with one BT.709 limited-range conversion tagged alike,
// hardware encoders from an injected table (no GPU encoder exists on a build machine; the
// stand-in that "opens" hands out a real libx264 context), the switch to software in mid-export,
// and GL canvases read back through the pixel-buffer ring. Files are checked with ffprobe/ffmpeg.
#include "../encoders/MediaProbe.h"
#include "composition/GPUCompositorGL.h"
#include "export/ExportEncodeWorker.h"
#include "export/ExportVideoEncoder.h"
#include "media/HardwareEncoderProbe.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// Exports short runs of plain-coloured frames into temporary MP4 files and checks what a decoder
// gets back. Output owns the muxer, the encoder under test borrows its format context, and
// TableProbe decides which hardware encoder appears to open. The order of calls matters:
// initialize() first, then the file header, the frames, flush(), the trailer and close(). Only
// after that does MediaProbe read the file, for its tags, its frame count and the colour at the
// centre of chosen frames. A few further tests leave the file out and look at error reports, the
// encode worker and the plain frame download.
class TableProbe : public HardwareEncoderProbe
{
public:
    QList<HardwareEncoderCandidate> table;
    QStringList opening;  // encoder names that open
    // Grows by one name per call of open(), failures included, so a test can compare both the
    // order of the search and the point where it stopped.
    QStringList attempts;

    // The configuration is ignored, so the search order is exactly the order of the table.
    QList<HardwareEncoderCandidate> candidates(const VideoEncoderConfig &) const override { return table; }

    // A name missing from `opening` gives nullptr and an error text, which is how a test makes one
    // hardware encoder fail and the next one succeed.
    AVCodecContext *open(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config,
                         QString *error) override
    {
        attempts << candidate.encoderName;
        if (!opening.contains(candidate.encoderName)) {
            *error = QStringLiteral("no such device");
            return nullptr;
        }
        // Deliberately unlike the software encoder: Baseline, its own parameter sets in the header.
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        ctx->width = config.width;
        ctx->height = config.height;
        // Timestamps count in 90 kHz ticks: one frame lasts 3000 of them at 30 fps and 3600 at 25
        // fps.
        ctx->time_base = AVRational{1, 90000};
        ctx->framerate = AVRational{config.fps, 1};
        ctx->gop_size = config.gopSize;
        // NV12 keeps luma in one plane and interleaved chroma in a second; the GL test expects an
        // nv12Frame whenever this context is in use.
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        ctx->profile = FF_PROFILE_H264_BASELINE;
        // With this flag the parameter sets go to the context's extradata instead of being
        // repeated in the stream. The file header is then tied to this encoder, which is what
        // makes the mid-export switch a real test.
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx->priv_data, "profile", "baseline", 0);
        // avcodec_free_context also nulls the pointer, so a failed open returns nullptr below and
        // not a dangling context.
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        return ctx;
    }
};

// The order is part of the tests: hardwareSearch expects VAAPI, then NVENC, then QSV to be tried.
const QList<HardwareEncoderCandidate> kMachine = {
    {QStringLiteral("h264_vaapi"), EncoderType::VAAPI, QStringLiteral("/dev/dri/renderD128"), QStringLiteral("0x8086")},
    {QStringLiteral("h264_nvenc"), EncoderType::NVENC, QString(), QStringLiteral("0x10de")},
    {QStringLiteral("h264_qsv"), EncoderType::QSV, QStringLiteral("/dev/dri/renderD128"), QStringLiteral("0x8086")},
};

// The muxer around one encoder, as the composer's output-file step builds it.
struct Output
{
    // Owned here and only borrowed by the encoder. The tests declare the Output before the
    // encoder, so the encoder is destroyed first even when a failed check returns early.
    AVFormatContext *format = nullptr;
    QString path;

    explicit Output(const QString &p) : path(p)
    {
        avformat_alloc_output_context2(&format, nullptr, "mp4", path.toUtf8().constData());
    }
    // Call it after the encoder's initialize(): the MP4 muxer refuses to write a header while the
    // context has no stream.
    bool open()
    {
        return avio_open(&format->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(format, nullptr) >= 0;
    }
    bool finish() { return av_write_trailer(format) >= 0; }
    ~Output()
    {
        // Freeing the format context does not close its file, so the file is closed first. This
        // also covers a test that stopped before finish().
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// An encoder on `out` whose hardware search sees the machine table, with `opening` opening.
std::unique_ptr<ExportVideoEncoder> makeEncoder(Output &out, int w, int h, int fps, const QStringList &opening,
                                                std::shared_ptr<TableProbe> *probeOut = nullptr)
{
    // Shared between encoder and test, so the test can still read `attempts` after the search has
    // run.
    auto probe = std::make_shared<TableProbe>();
    probe->table = kMachine;
    probe->opening = opening;
    auto encoder = std::make_unique<ExportVideoEncoder>(probe);
    encoder->width = w;
    encoder->height = h;
    encoder->fps = fps;
    encoder->formatContext = out.format;
    if (probeOut)
        *probeOut = probe;
    return encoder;
}

QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Y, U, V of the centre of frame `index`, decoded without conversion.
QList<int> centreYuv(const QString &path, int index, int w, int h)
{
    const QByteArray raw = MediaProbe::decodeVideoFrame(path, index);
    // A 4:2:0 frame takes one and a half bytes per pixel. A missing or short frame gives an empty
    // list, which nearYuv rejects.
    if (raw.size() < w * h * 3 / 2)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(raw.constData());
    const int cx = w / 2, cy = h / 2;
    // The planes follow one another: Y, then U at w*h, then V at w*h*5/4, both chroma planes at
    // half width and height. For 160x120 the centre is byte 9680 for Y, 19200 + 30*80 + 40 = 21640
    // for U and 24000 + 2440 = 26440 for V.
    return {p[cy * w + cx], p[w * h + (cy / 2) * (w / 2) + cx / 2], p[w * h * 5 / 4 + (cy / 2) * (w / 2) + cx / 2]};
}

bool nearYuv(const QList<int> &got, const QList<int> &want, int tolerance = 3)
{
    if (got.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (qAbs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

// BT.709 limited range of pure red, green and blue (BT.601 would give Y 81, 145, 41).
const QList<int> kRed709 = {63, 102, 240};
// Worked for green: Y = 16 + 219 * 0.7152 = 173, U = 128 - 224 * 0.7152 / 1.8556 = 42, V = 128 -
// 224 * 0.7152 / 1.5748 = 26.
const QList<int> kGreen709 = {173, 42, 26};
const QList<int> kBlue709 = {32, 240, 118};

} // namespace

// Each test builds its own encoder, and a file where it needs one, so no state passes from one
// test to the next.
class TestExportVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void qualityToQuantiser_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("qp");
        QTest::newRow("best") << 0 << 14;
        QTest::newRow("high") << 1 << 18;
        QTest::newRow("medium") << 2 << 23;
        QTest::newRow("low") << 3 << 28;
        // Values outside 0 to 3, on either side, get the quantiser of "high" rather than being
        // clamped to the nearest end: 7 gives 18, not 28.
        QTest::newRow("out of range") << 7 << 18;
        QTest::newRow("negative") << -1 << 18;
    }
    void qualityToQuantiser()
    {
        QFETCH(int, quality);
        QFETCH(int, qp);
        QCOMPARE(ExportVideoEncoder::qpForQuality(quality), qp);
    }

    // libx264 writes what it tags: BT.709 limited range, at the even size and the frame rate.
    void softwareEncoderColourAndSize()
    {
        QTemporaryDir dir;
        Output out(dir.filePath(QStringLiteral("soft.mp4")));
        auto probe = std::make_shared<TableProbe>();
        probe->table = kMachine;
        ExportVideoEncoder encoder(probe);
        // 4:2:0 chroma needs even sides, so the odd 321x241 must grow to 322x242. The encoder
        // writes the new size back into its fields, and the images below already have it.
        encoder.width = 321;
        encoder.height = 241;
        encoder.fps = 30;
        encoder.quality = 3;
        encoder.tryHardware = false;
        encoder.formatContext = out.format;
        // Must be registered before initialize(). Qt also fails the test if the expected warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("视频尺寸不是偶数.*321.*241")));
        QVERIFY2(encoder.initialize(), qPrintable(encoder.lastError));
        QVERIFY(probe->attempts.isEmpty());  // no hardware search without the GPU path
        QCOMPARE(encoder.width, 322);
        QCOMPARE(encoder.height, 242);
        QCOMPARE(encoder.encoderName(), QStringLiteral("x264软件"));
        QVERIFY(out.open());
        const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        // Ten frames of each colour: 0 to 9 red, 10 to 19 green, 20 to 29 blue. The samples at 5,
        // 15 and 25 lie in the middle of each run.
        for (int i = 0; i < 30; ++i)
            QVERIFY2(encoder.encodeImage(solid(322, 242, colours[i / 10]), i), qPrintable(encoder.lastError));
        // libx264 holds frames back for look-ahead and reordering; without the flush before the
        // trailer the last ones would be missing from the count of 30.
        QVERIFY2(encoder.flush(), qPrintable(encoder.lastError));
        QVERIFY(out.finish());
        encoder.close();

        const QJsonObject stream = MediaProbe::probe(out.path, QStringLiteral("v"),
            QStringLiteral("stream=codec_name,width,height,r_frame_rate,color_range,color_space,color_primaries,"
                           "color_transfer,profile"))
                                       .value(QStringLiteral("streams")).toArray().first().toObject();
        QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(stream.value(QStringLiteral("width")).toInt(), 322);
        QCOMPARE(stream.value(QStringLiteral("height")).toInt(), 242);
        QCOMPARE(stream.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30/1"));
        QCOMPARE(stream.value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
        QCOMPARE(stream.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
        QCOMPARE(stream.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
        // High tells libx264's own settings apart from the Baseline context that TableProbe opens.
        QCOMPARE(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
        QCOMPARE(MediaProbe::decodedVideoFrames(out.path), 30);
        // The tags alone do not prove the conversion. Pixels converted with BT.601 but tagged
        // BT.709 would pass the checks above and fail here.
        QVERIFY(nearYuv(centreYuv(out.path, 5, 322, 242), kRed709));
        QVERIFY(nearYuv(centreYuv(out.path, 15, 322, 242), kGreen709));
        QVERIFY(nearYuv(centreYuv(out.path, 25, 322, 242), kBlue709));
    }

    void encodeErrors()
    {
        ExportVideoEncoder encoder;
        QVERIFY(!encoder.initialize());
        QCOMPARE(encoder.lastError, QStringLiteral("输出格式上下文未设置"));
        // The empty image is reported before the missing initialisation, although both apply here;
        // the next call, with a real image, reaches the second error.
        QVERIFY(!encoder.encodeImage(QImage(), 0));
        QCOMPARE(encoder.lastError, QStringLiteral("尝试编码空帧"));
        QVERIFY(!encoder.encodeImage(solid(64, 64, Qt::red), 0));
        QCOMPARE(encoder.lastError, QStringLiteral("编码器未正确初始化"));
        QVERIFY(encoder.fallbackToSoftware());  // already software: nothing to do
    }

    // libx264 runs on the worker; its failure must reach the export thread, not vanish there.
    void encoderFailureReachesTheCaller()
    {
        AVCodecContext *ctx = avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264"));
        QVERIFY(ctx);
        ctx->width = 64;
        ctx->height = 64;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;  // never opened: every frame is refused
        {
            // The inner block ends the worker before its codec context is freed below.
            ExportEncodeWorker worker(ctx, 2);
            bool refused = false;
            // The failure happens on another thread, so it is not known which call will be the
            // first to refuse. The loop stops at that call, and if ten frames pass without one,
            // finish() must still report the failure.
            for (int i = 0; i < 10 && !refused; ++i) {
                AVFrame *frame = worker.acquireFrame();
                refused = !frame || !worker.submit(frame);
                if (!refused) {
                    std::vector<AVPacket *> packets;
                    worker.takePackets(&packets);
                    QVERIFY(packets.empty());
                }
            }
            QVERIFY(!worker.finish());
            QVERIFY2(worker.error().startsWith(QStringLiteral("发送帧到编码器失败")), qPrintable(worker.error()));
        }
        avcodec_free_context(&ctx);
    }

    void hardwareSearch_data()
    {
        QTest::addColumn<QStringList>("opening");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<QString>("name");
        // NVENC would open too, but the single attempt shows that the search stops at the first
        // success.
        QTest::newRow("vaapi first") << QStringList{"h264_vaapi", "h264_nvenc"} << QStringList{"h264_vaapi"}
                                     << QStringLiteral("VAAPI");
        QTest::newRow("nvenc after a failed vaapi") << QStringList{"h264_nvenc"}
                                                    << QStringList{"h264_vaapi", "h264_nvenc"} << QStringLiteral("NVENC");
        QTest::newRow("qsv last") << QStringList{"h264_qsv"} << QStringList{"h264_vaapi", "h264_nvenc", "h264_qsv"}
                                  << QStringLiteral("QSV");
        // Failing all three candidates is not an error: initialize() still succeeds, with libx264.
        QTest::newRow("none: libx264") << QStringList{} << QStringList{"h264_vaapi", "h264_nvenc", "h264_qsv"}
                                       << QStringLiteral("x264软件");
    }
    // The search runs (and proves its encoder) before the header; the frames reach the file.
    void hardwareSearch()
    {
        QFETCH(QStringList, opening);
        QFETCH(QStringList, attempts);
        QFETCH(QString, name);
        QTemporaryDir dir;
        Output out(dir.filePath(QStringLiteral("hw.mp4")));
        std::shared_ptr<TableProbe> probe;
        // tryHardware keeps its default here, so the expected attempts also show that the search
        // is on unless switched off.
        auto owned = makeEncoder(out, 160, 120, 25, opening, &probe);
        ExportVideoEncoder &encoder = *owned;
        QVERIFY(encoder.initialize());
        QCOMPARE(probe->attempts, attempts);
        QCOMPARE(encoder.encoderName(), name);
        QCOMPARE(encoder.hardware, !opening.isEmpty());
        QVERIFY(out.open());
        for (int i = 0; i < 10; ++i)
            QVERIFY(encoder.encodeImage(solid(160, 120, Qt::blue), i));
        QVERIFY2(encoder.flush(), qPrintable(encoder.lastError));
        QVERIFY(out.finish());
        encoder.close();
        QCOMPARE(MediaProbe::decodedVideoFrames(out.path), 10);
        QVERIFY(nearYuv(centreYuv(out.path, 9, 160, 120), kBlue709));
    }

    // After a switch to libx264 in mid-export every frame still decodes, with its own picture,
    // although the header carries the hardware encoder's parameter sets.
    void midExportFallbackStaysDecodable()
    {
        QTemporaryDir dir;
        Output out(dir.filePath(QStringLiteral("switch.mp4")));
        auto owned = makeEncoder(out, 192, 108, 30, {QStringLiteral("h264_nvenc")});
        ExportVideoEncoder &encoder = *owned;
        QVERIFY(encoder.initialize());
        QVERIFY(encoder.hardware);
        QVERIFY(out.open());
        for (int i = 0; i < 20; ++i)
            QVERIFY(encoder.encodeImage(solid(192, 108, Qt::red), i));
        // Called with 20 frames already submitted. Those still inside the hardware encoder must
        // reach the file too, or the total of 45 falls short.
        QVERIFY(encoder.fallbackToSoftware());
        QVERIFY(!encoder.hardware);
        QCOMPARE(encoder.encoderName(), QStringLiteral("x264软件"));
        // The frame index carries on at 20; starting again at 0 would repeat timestamps already
        // used.
        for (int i = 20; i < 45; ++i)
            QVERIFY(encoder.encodeImage(solid(192, 108, Qt::green), i));
        QVERIFY2(encoder.flush(), qPrintable(encoder.lastError));
        QVERIFY(out.finish());
        encoder.close();

        QCOMPARE(MediaProbe::decodedVideoFrames(out.path), 45);
        // Packets are counted apart from decoded frames, so the file must hold exactly one packet
        // per picture.
        QCOMPARE(MediaProbe::packetPts(out.path).size(), 45);
        // Frames 19 and 20 sit on either side of the switch, so one lost, repeated or swapped
        // there shows as the wrong colour.
        QVERIFY(nearYuv(centreYuv(out.path, 19, 192, 108), kRed709));
        QVERIFY(nearYuv(centreYuv(out.path, 20, 192, 108), kGreen709));
        QVERIFY(nearYuv(centreYuv(out.path, 44, 192, 108), kGreen709));
    }

    void glCanvasReadBack_data()
    {
        QTest::addColumn<bool>("hardware");
        QTest::newRow("libx264, RGBA read-back") << false;
        QTest::newRow("hardware, NV12 converted on the GPU") << true;
    }
    // Composed canvases of changing colour reach the file in order, each with its own colour,
    // although reads are queued three deep in the pixel-buffer ring.
    void glCanvasReadBack()
    {
        QFETCH(bool, hardware);
        // Declared before the encoder, which keeps a plain pointer to it, and therefore destroyed
        // after it.
        GPUCompositorGL compositor;
        QVERIFY(compositor.initialize(QSize(256, 144)));
        QTemporaryDir dir;
        Output out(dir.filePath(QStringLiteral("gl.mp4")));
        auto owned = makeEncoder(out, 256, 144, 30, {QStringLiteral("h264_vaapi")});
        ExportVideoEncoder &encoder = *owned;
        // The table's VAAPI entry would open in both rows; only this switch, set before
        // initialize(), keeps the first row on libx264.
        encoder.tryHardware = hardware;
        encoder.compositor = &compositor;
        QVERIFY(encoder.initialize());
        QCOMPARE(encoder.hardware, hardware);
        QCOMPARE(encoder.nv12Frame != nullptr, hardware);
        QVERIFY(out.open());
        const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 12; ++i) {
            // Neighbouring frames never share a colour, so a read-back that is one frame early or
            // late cannot go unnoticed.
            const float *c = colours[i % 3];
            compositor.beginFrame(c[0], c[1], c[2], 1.0f);
            GPUFrame *frame = compositor.endFrame();
            QVERIFY(frame);
            QVERIFY2(encoder.encodeGpuFrame(frame, i), qPrintable(encoder.lastError));
        }
        QVERIFY2(encoder.flush(), qPrintable(encoder.lastError));
        QVERIFY(out.finish());
        encoder.close();
        QCOMPARE(MediaProbe::decodedVideoFrames(out.path), 12);
        const QList<int> expected[3] = {kRed709, kGreen709, kBlue709};
        // Remainders by 3 give red for 0, green for 4 and blue for 8 and 11. Frame 11 is the last
        // one, which a flush that left queued reads behind would lose.
        for (int i : {0, 4, 8, 11}) {
            const QList<int> got = centreYuv(out.path, i, 256, 144);
            QVERIFY2(nearYuv(got, expected[i % 3], 4),
                     qPrintable(QStringLiteral("frame %1: %2 %3 %4").arg(i).arg(got.value(0)).arg(got.value(1))
                                    .arg(got.value(2))));
        }
    }

    // Needs no initialize() and no output file: the compositor alone is enough for a download.
    void downloadFrameMatchesCanvas()
    {
        GPUCompositorGL compositor;
        QVERIFY(compositor.initialize(QSize(128, 64)));
        ExportVideoEncoder encoder;
        encoder.compositor = &compositor;
        QImage image;
        QVERIFY(!encoder.downloadFrame(nullptr, &image));
        QCOMPARE(encoder.lastError, QStringLiteral("GPU帧为空"));
        compositor.beginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        QVERIFY(encoder.downloadFrame(compositor.endFrame(), &image));
        QCOMPARE(image.size(), QSize(128, 64));
        // An exact match is possible because no YUV conversion or lossy coding lies between. qRgb
        // sets alpha to 255, so opacity is compared as well.
        QCOMPARE(image.pixel(64, 32), qRgb(0, 0, 255));
    }
};

int main(int argc, char **argv)
{
    // Qt requires this attribute before the application object exists, hence a main of its own
    // instead of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestExportVideoEncoder test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_export_video_encoder.moc"
