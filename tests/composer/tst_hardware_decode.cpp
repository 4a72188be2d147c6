// Hardware (VAAPI) decoding in the decoders and the decoder manager. Without a usable render
// node (or for a stream no VAAPI profile takes) every decoder falls back to software once per
// file, says so in the log and shows the same picture; with a real VAAPI device the hardware
// pictures match the software ones.
#include "FfmpegTool.h"
#include "ProjectFixture.h"

#include "composition/DecoderManager.h"
#include "media/DrmRenderNodes.h"
#include "media/MediaInput.h"
#include "media/VaapiDecoderOpen.h"
#include "playback/PeekVideoDecoder.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

using namespace VelRecTest;

namespace {

// Filled by collectMessage and emptied by init(), so what countMessages finds belongs to a single
// data row.
QStringList g_messages;
// Whatever handler was active before initTestCase. collectMessage forwards to it, and
// cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Records the message first, then passes it on, so it still reaches the test log.
void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Counts messages, not occurrences: a message that holds the text twice adds one.
int countMessages(const QString &text)
{
    int n = 0;
    for (const QString &m : std::as_const(g_messages))
        n += m.contains(text) ? 1 : 0;
    return n;
}

// One sample of plane `c` (0 Y, 1 U, 2 V) at luma position (x, y), for the planar 4:2:0 and
// 4:4:4 layouts and NV12.
int sample(const AVFrame *f, int c, int x, int y)
{
    if (c == 0)
        return f->data[0][y * f->linesize[0] + x];
    // NV12 keeps U and V interleaved in one half-size plane, so the column is rounded down to an
    // even offset and V sits one byte further. For V at (5, 3) this reads row 1, byte 2 * 2 + 1 =
    // 5.
    if (f->format == AV_PIX_FMT_NV12)
        return f->data[1][(y / 2) * f->linesize[1] + (x / 2) * 2 + (c - 1)];
    // 4:4:4 chroma planes have the full luma size, so no halving here.
    if (f->format == AV_PIX_FMT_YUV444P)
        return f->data[c][y * f->linesize[c] + x];
    // Planar 4:2:0: integer division maps a 2x2 block of luma positions to the one chroma sample
    // they share. Formats not handled above end up here too.
    return f->data[c][(y / 2) * f->linesize[c] + x / 2];
}

// Largest difference of any Y, U or V sample; -1 when the pictures differ in size.
int maxYuvDifference(const AVFrame *a, const AVFrame *b)
{
    // The loops below use a's size to index both frames, so a smaller b would be read past its end
    // without this check.
    if (a->width != b->width || a->height != b->height)
        return -1;
    int worst = 0;
    // Chroma is visited at luma positions as well. With 4:2:0 a chroma pair is compared up to four
    // times, which cannot change a maximum and lets NV12 be compared with planar frames.
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < a->height; ++y) {
            for (int x = 0; x < a->width; ++x)
                worst = std::max(worst, std::abs(sample(a, c, x, y) - sample(b, c, x, y)));
        }
    }
    return worst;
}

} // namespace

class TestHardwareDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before the first check that can return early, so the handler cleanupTestCase
        // restores has been stored by then.
        g_previousHandler = qInstallMessageHandler(collectMessage);
        QVERIFY(m_dir.isValid());
        ProjectFixtureOptions o;
        // maxYuvDifference visits 320 * 180 * 3 = 172800 sample pairs for one screen frame, so the
        // picture size directly sets the cost of the comparisons.
        o.screenSize = QSize(320, 180);
        o.cameraSize = QSize(160, 120);
        o.durationMs = 1000;
        // Leaves the screen and the camera as the only media, the two sources the manager test
        // counts.
        o.systemAudio = o.microphone = o.mouseTrack = false;
        m_project = generateProject(m_dir.filePath(QStringLiteral("p")), o);
        QVERIFY2(m_project.ok, qPrintable(m_project.error));

        // 4:4:4 H.264 (High 4:4:4 Predictive): no VAAPI profile decodes it.
        m_video444 = m_dir.filePath(QStringLiteral("layer444.mp4"));
        QString error;
        // One second at 30 fps. yuv444p needs the high444 profile, and -bf 2 allows B-frames, so
        // decoding order can differ from display order.
        QVERIFY2(runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=320x180:rate=30"), QStringLiteral("-t"), QStringLiteral("1"),
                             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                             QStringLiteral("yuv444p"), QStringLiteral("-profile:v"), QStringLiteral("high444"),
                             QStringLiteral("-bf"), QStringLiteral("2"), m_video444 },
                           &error),
                 qPrintable(error));

        // The folder exists but stays empty, so the lookup ends with no render node rather than
        // with a missing path.
        m_noNodeRoot = m_dir.filePath(QStringLiteral("dri-empty"));
        QVERIFY(QDir().mkpath(m_noNodeRoot));
        // A render node name with nothing behind it: the device open itself has to fail.
        m_fakeNodeRoot = m_dir.filePath(QStringLiteral("dri-fake"));
        QVERIFY(QDir().mkpath(m_fakeNodeRoot));
        QFile fake(m_fakeNodeRoot + QStringLiteral("/renderD128"));
        // Opening for writing creates the empty regular file. A listing by name finds it, but it
        // is no DRM device.
        QVERIFY(fake.open(QIODevice::WriteOnly));
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
    }

    void init()
    {
        // Drops fixture messages and those of earlier rows; the exact counts of one and two below
        // would otherwise be too high.
        g_messages.clear();
    }

    // The 4:4:4 row uses the fake node, yet expects the pixel format reason. The format therefore
    // has to be rejected without a working device.
    void openFailsWithItsReason_data()
    {
        QTest::addColumn<bool>("yuv444");
        QTest::addColumn<bool>("fakeNode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no render node") << false << false << QStringLiteral("下没有 DRM 渲染节点");
        QTest::newRow("render node without a device") << false << true
                                                      << QStringLiteral("renderD128: 无法创建 VAAPI 设备");
        QTest::newRow("4:4:4 H.264") << true << true << QStringLiteral("像素格式 yuv444p 无 VAAPI 配置");
    }

    void openFailsWithItsReason()
    {
        QFETCH(bool, yuv444);
        QFETCH(bool, fakeNode);
        QFETCH(QString, reason);
        AVFormatContext *input = nullptr;
        const MediaInputResult opened
                = openMediaInput(yuv444 ? m_video444 : m_project.screenVideo, AVMEDIA_TYPE_VIDEO, &input);
        QCOMPARE(opened.step, MediaInputStep::Opened);
        const VaapiDecoder vaapi = openVaapiDecoder(input, opened.streamIndex, fakeNode ? m_fakeNodeRoot : m_noNodeRoot);
        // Closed before the checks, because a failing QVERIFY returns at once and would leave the
        // input open.
        avformat_close_input(&input);
        // A failed open must hand back neither a context nor a device, so the caller has nothing
        // to free, only a reason to log.
        QVERIFY(!vaapi.context);
        QVERIFY(!vaapi.device);
        QVERIFY2(vaapi.failure.contains(reason), qPrintable(vaapi.failure));
    }

    void peekFallsBackOncePerFileWithTheSamePicture_data()
    {
        QTest::addColumn<bool>("yuv444");
        QTest::addColumn<bool>("fakeNode");
        QTest::newRow("4:2:0, no render node") << false << false;
        QTest::newRow("4:2:0, render node without a device") << false << true;
        QTest::newRow("4:4:4 H.264") << true << true;
    }

    // Asks one decoder for hardware under a root that cannot provide it and another for software,
    // then compares them frame by frame. The peeks come before the log counts, so a message
    // repeated per peek would be noticed.
    void peekFallsBackOncePerFileWithTheSamePicture()
    {
        QFETCH(bool, yuv444);
        QFETCH(bool, fakeNode);
        const QString path = yuv444 ? m_video444 : m_project.screenVideo;
        VideoDecoderOptions options { path, true, nullptr };
        options.driRoot = fakeNode ? m_fakeNodeRoot : m_noNodeRoot;
        PeekVideoDecoder hardware;
        QVERIFY(hardware.init(options));
        // Falling back is not an init failure: init returns true and the kind reads 0.
        QCOMPARE(hardware.decodeKind(), 0);
        PeekVideoDecoder software;
        QVERIFY(software.init({ path, false, nullptr }));
        // 967 ms is frame 29 at 30 fps (966.67 rounded), the last one of the one-second 4:4:4
        // file. The step back to 100 makes both decoders go backwards.
        for (const qint64 ms : { 0, 500, 967, 100 }) {
            const FrameWrapper a = hardware.peek(ms);
            const FrameWrapper b = software.peek(ms);
            QVERIFY(!a.isEmpty() && !b.isEmpty());
            QCOMPARE(a.pts, b.pts);
            QCOMPARE(a.frame->format, b.frame->format);
            // Both sides decode in software here, so not even a difference of one is accepted.
            QCOMPARE(maxYuvDifference(a.frame.get(), b.frame.get()), 0);
        }
        QCOMPARE(countMessages(QStringLiteral("tryInitHardwareDecoder fail, video path: ") + path
                               + QStringLiteral(", will try use cpu")),
                 1);
        // The count above is tied to this path; this one leaves the path out, so a message about
        // another file would also show.
        QCOMPARE(countMessages(QStringLiteral("tryInitHardwareDecoder fail")), 1);
    }

    // The hardware manager keeps its default mode and gets the fake node, while the software one
    // is switched to mode 0. Their reads must then agree in time and picture.
    void managerFallsBackOncePerFileInGpuMode()
    {
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        DecoderManager hardware;
        hardware.driRoot = m_fakeNodeRoot;
        QVERIFY(openVideoSources(&hardware, &meta));
        QCOMPARE(hardware.sources.size(), 2);
        QCOMPARE(hardware.decodeKindsText(), QStringLiteral("CPU;CPU"));
        for (const QString &video : { m_project.screenVideo, m_project.cameraVideo })
            QCOMPARE(countMessages(QStringLiteral("[DecMgr] 硬件解码不可用，改用软件解码: ") + video), 1);
        // One message per video plus a total of two leaves no room for a repeat or for a third
        // file.
        QCOMPARE(countMessages(QStringLiteral("[DecMgr] 硬件解码不可用")), 2);

        // Without a compositor the GPU read gives the RGBA picture the CPU read gives.
        DecoderManager software;
        // Must be set before openVideoSources. The count after that call has to stay at two, which
        // shows that this manager never tried hardware.
        software.mode = 0;
        QVERIFY(openVideoSources(&software, &meta));
        QCOMPARE(countMessages(QStringLiteral("[DecMgr] 硬件解码不可用")), 2);
        // 1000 ms is the very end of the project, behind the screen frame at 967. Both reads still
        // have to succeed there and agree.
        for (const qint64 ms : { 0, 500, 1000 }) {
            for (int i = 0; i < 2; ++i) {
                QVERIFY(readLayerGPUFrame(&hardware, hardware.sources.at(i), ms));
                QVERIFY(readLayerCPUFrame(&software, software.sources.at(i), ms));
                QCOMPARE(hardware.sources.at(i)->lastPts, software.sources.at(i)->lastPts);
                QCOMPARE(hardware.sources.at(i)->image, software.sources.at(i)->image);
            }
        }
    }

    void selectVaapiPixelFormat_data()
    {
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("expected");
        QTest::newRow("VAAPI offered after another accelerator")
                << QList<int> { AV_PIX_FMT_VDPAU, AV_PIX_FMT_VAAPI, AV_PIX_FMT_YUV420P } << int(AV_PIX_FMT_VAAPI);
        QTest::newRow("no VAAPI: the software format, not another accelerator")
                << QList<int> { AV_PIX_FMT_VDPAU, AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV444P } << int(AV_PIX_FMT_YUV444P);
        QTest::newRow("nothing offered") << QList<int> {} << int(AV_PIX_FMT_NONE);
    }

    void selectVaapiPixelFormat()
    {
        QFETCH(QList<int>, offered);
        QFETCH(int, expected);
        // libavcodec ends its format lists with AV_PIX_FMT_NONE and passes no length, so the list
        // needs this entry before its bare pointer is handed over. In the empty row it is the only
        // entry.
        offered << AV_PIX_FMT_NONE;
        // The leading :: is needed because this slot has the same name and would hide the function
        // under test. The context is null, so the choice can rest on the list alone.
        QCOMPARE(::selectVaapiPixelFormat(nullptr, offered.constData()), expected);
    }

    // Runs only where a render node with VAAPI H.264 decoding exists.
    void vaapiPicturesMatchSoftware()
    {
        if (drmRenderNodes(QStringLiteral("/dev/dri")).isEmpty())
            QSKIP("no DRM render node under /dev/dri: the VAAPI path is not exercised here");
        AVFormatContext *input = nullptr;
        const MediaInputResult opened = openMediaInput(m_project.screenVideo, AVMEDIA_TYPE_VIDEO, &input);
        QCOMPARE(opened.step, MediaInputStep::Opened);
        // A trial open, used only to decide between running and skipping. PeekVideoDecoder falls
        // back to software by itself, so the kind check further down would fail on a machine
        // without VAAPI.
        VaapiDecoder vaapi = openVaapiDecoder(input, opened.streamIndex, QStringLiteral("/dev/dri"));
        avformat_close_input(&input);
        // Read before the free call, which sets the pointer to null. Both release calls accept
        // null, so they also run after a failed open.
        const bool available = vaapi.context != nullptr;
        avcodec_free_context(&vaapi.context);
        av_buffer_unref(&vaapi.device);
        if (!available)
            QSKIP(qPrintable(QStringLiteral("no VAAPI H.264 decoding: ") + vaapi.failure));

        PeekVideoDecoder hardware;
        QVERIFY(hardware.init({ m_project.screenVideo, true, nullptr }));
        // Proves that no fallback took place; otherwise the comparison would only set software
        // against software.
        QCOMPARE(hardware.decodeKind(), int(kVaapiDecodeKind));
        PeekVideoDecoder software;
        QVERIFY(software.init({ m_project.screenVideo, false, nullptr }));
        for (const qint64 ms : { 0, 333, 500, 967 }) {
            const FrameWrapper a = hardware.peek(ms);
            const FrameWrapper b = software.peek(ms);
            QVERIFY(!a.isEmpty() && !b.isEmpty());
            // The hardware frame arrives as NV12 while the software one is planar; sample() hides
            // that difference in layout.
            QCOMPARE(a.frame->format, int(AV_PIX_FMT_NV12));
            QCOMPARE(a.pts, b.pts);
            const int difference = maxYuvDifference(a.frame.get(), b.frame.get());
            // The lower bound rejects the -1 that stands for different picture sizes. Up to two
            // levels of difference per sample are accepted, unlike in the fallback tests.
            QVERIFY2(difference >= 0 && difference <= 2, qPrintable(QString::number(difference)));
        }
    }

private:
    QTemporaryDir m_dir;
    GeneratedProject m_project;
    QString m_video444;
    QString m_noNodeRoot;
    QString m_fakeNodeRoot;
};

QTEST_GUILESS_MAIN(TestHardwareDecode)
#include "tst_hardware_decode.moc"
