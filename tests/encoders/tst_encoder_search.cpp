// The hardware encoder search: candidates tried in order, the first that opens wins, libx264
// after them, the fall-back warning only when hardware was allowed. No GPU encoder exists on a
// build machine, so a table of candidates stands in behind the probe interface; the stand-in
// that "opens" hands out a real libx264 context, which the encoder then really uses.
#include "MediaProbe.h"
#include "TestFrames.h"
#include "media/FfmpegHardwareProbe.h"
#include "recording/VideoEncoder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

// Stands in for a real probe and keeps a log. `table` and `opens` are parallel lists, so entry i
// of `opens` decides whether entry i of `table` can be opened. candidates() hands out the table
// whatever the config says, and open() logs the attempt before it decides, so `attempts` holds
// refused candidates too, in the order they were tried.
class TableProbe : public HardwareEncoderProbe
{
public:
    QList<HardwareEncoderCandidate> table;
    QList<bool> opens;
    QStringList attempts;

    QList<HardwareEncoderCandidate> candidates(const VideoEncoderConfig &) const override { return table; }

    AVCodecContext *open(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config,
                         QString *error) override
    {
        attempts << candidate.encoderName + QLatin1Char('@') + candidate.device;
        // A candidate that matches no row keeps -1. QList::value() returns false for an index
        // outside the list, so such a candidate is refused like one marked false. The search needs
        // both name and device, because VAAPI and QSV share a device in kMachine.
        int row = -1;
        for (int i = 0; i < table.size(); ++i)
            if (table[i].encoderName == candidate.encoderName && table[i].device == candidate.device)
                row = i;
        if (!opens.value(row)) {
            *error = QStringLiteral("no such device");
            return nullptr;
        }
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        ctx->width = config.width;
        ctx->height = config.height;
        // A tick is 1/90000 s, so millisecond times become whole ticks: 33 ms is 2970.
        ctx->time_base = AVRational{1, 90000};
        ctx->framerate = AVRational{config.fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        // MP4 keeps the H.264 parameter sets in the file's header, so they have to go to the
        // context's extradata. The flag has no effect once the codec is open.
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        // avcodec_free_context() also sets ctx to null, so a failed open returns nullptr just as a
        // refused candidate does.
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        return ctx;
    }
};

// The order matters: the `opens` lists and the expected attempts of searchOrder_data() follow it.
// NVENC has no device, so its logged attempt ends in a bare "@".
const QList<HardwareEncoderCandidate> kMachine = {
    {QStringLiteral("h264_vaapi"), EncoderType::VAAPI, QStringLiteral("/dev/dri/renderD128"), QStringLiteral("0x8086")},
    {QStringLiteral("h264_nvenc"), EncoderType::NVENC, QString(), QStringLiteral("0x10de")},
    {QStringLiteral("h264_qsv"), EncoderType::QSV, QStringLiteral("/dev/dri/renderD128"), QStringLiteral("0x8086")},
};

const QRegularExpression kFallbackWarning(QStringLiteral("硬件编码器均不可用.*回退到软件编码 \\(x264 ultrafast\\)"));

} // namespace

class TestEncoderSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchOrder_data();
    void searchOrder();
    void displayNames_data();
    void displayNames();
    void realProbeOnThisMachine();
};

// `opens` is given in kMachine order. The expected attempts are the rows up to and including the
// first true, or all three when none is true.
void TestEncoderSearch::searchOrder_data()
{
    QTest::addColumn<bool>("useHardware");
    QTest::addColumn<QList<bool>>("opens");
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<QString>("name");

    const QString vaapi = QStringLiteral("h264_vaapi@/dev/dri/renderD128");
    const QString nvenc = QStringLiteral("h264_nvenc@");
    const QString qsv = QStringLiteral("h264_qsv@/dev/dri/renderD128");
    QTest::newRow("none opens") << true << QList<bool>{false, false, false} << QStringList{vaapi, nvenc, qsv}
                                << QStringLiteral("x264 (H.264)");
    // All three would open here, so the empty attempt list shows that the flag alone keeps the
    // search from trying them.
    QTest::newRow("hardware not allowed") << false << QList<bool>{true, true, true} << QStringList{}
                                          << QStringLiteral("x264 (H.264)");
    QTest::newRow("first opens") << true << QList<bool>{true, true, true} << QStringList{vaapi}
                                 << QStringLiteral("VAAPI (H.264) [GPU]");
    QTest::newRow("second opens, third not tried") << true << QList<bool>{false, true, true} << QStringList{vaapi, nvenc}
                                                   << QStringLiteral("NVIDIA NVENC (H.264) [GPU]");
    QTest::newRow("last opens") << true << QList<bool>{false, false, true} << QStringList{vaapi, nvenc, qsv}
                                << QStringLiteral("Intel QSV (H.264) [GPU]");
}

void TestEncoderSearch::searchOrder()
{
    QFETCH(bool, useHardware);
    QFETCH(QList<bool>, opens);
    QFETCH(QStringList, attempts);
    QFETCH(QString, name);

    // Shared with the encoder, so the test can still read the attempts after initialize() has run
    // the search.
    auto probe = std::make_shared<TableProbe>();
    probe->table = kMachine;
    probe->opens = opens;
    VideoEncoder encoder(probe);
    QSignalSpy initSpy(&encoder, &VideoEncoder::initialized);
    QTemporaryDir dir;
    VideoEncoderConfig config;
    config.width = 320;
    config.height = 240;
    config.outputPath = dir.filePath(QStringLiteral("layer.mp4"));
    config.useHardware = useHardware;
    const bool fallsBack = name == QLatin1String("x264 (H.264)");
    // ignoreMessage() also fails the test when the message never arrives, and failOnWarning()
    // fails it when it does, so the warning is checked both ways. Either has to be in place before
    // initialize().
    if (fallsBack && useHardware)
        QTest::ignoreMessage(QtWarningMsg, kFallbackWarning);
    else
        QTest::failOnWarning(kFallbackWarning);

    QVERIFY(encoder.initialize(config));
    QCOMPARE(probe->attempts, attempts);
    QCOMPARE(initSpy.count(), 1);
    // The second argument of the signal carries the display name.
    QCOMPARE(initSpy.first().at(1).toString(), name);
    QCOMPARE(encoder.encoderDisplayName(), name);

    // Whatever won is the codec the frames go through.
    QVERIFY(encoder.start());
    auto pool = FrameBufferPool::create(4);
    for (int i = 0; i < 3; ++i) {
        auto buffer = TestFrames::acquire(*pool, QSize(320, 240));
        TestFrames::paint(buffer.get(), i);
        // The frame takes over the buffer, so painting has to come before the move.
        CpuFrameData frame(std::move(buffer));
        encoder.pushFrame(&frame, i * 33);
    }
    // The counts and the file are looked at after stop(), when all three frames have to be through
    // the encoder and the file has to be complete enough to decode.
    encoder.stop();
    QCOMPARE(encoder.framesEncoded(), 3);
    QCOMPARE(MediaProbe::decodedVideoFrames(config.outputPath), 3);
}

// Checks the static name lookup alone, without opening an encoder. That covers None, which no row
// of searchOrder() ends up with.
void TestEncoderSearch::displayNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("vaapi") << int(EncoderType::VAAPI) << QStringLiteral("VAAPI (H.264) [GPU]");
    QTest::newRow("nvenc") << int(EncoderType::NVENC) << QStringLiteral("NVIDIA NVENC (H.264) [GPU]");
    QTest::newRow("qsv") << int(EncoderType::QSV) << QStringLiteral("Intel QSV (H.264) [GPU]");
    QTest::newRow("x264") << int(EncoderType::X264) << QStringLiteral("x264 (H.264)");
    QTest::newRow("none") << int(EncoderType::None) << QStringLiteral("Unknown");
}

void TestEncoderSearch::displayNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(VideoEncoder::encoderDisplayName(EncoderType(type)), name);
}

void TestEncoderSearch::realProbeOnThisMachine()
{
    // Two render nodes as sysfs describes them; the capture's node (renderD129) comes first,
    // QSV only on the Intel node. None of them is a real GPU, so every open fails.
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath(QStringLiteral("dri"));
    // The vendor texts end in a newline, while the candidates below are expected to carry "0x8086"
    // and "0x1002" without it.
    for (const auto &[node, vendor] : {std::pair{"renderD128", "0x8086\n"}, std::pair{"renderD129", "0x1002\n"}}) {
        // Opening for writing creates an empty regular file, and the temporary QFile closes it at
        // once. The name is there to be listed, but there is no device behind it.
        QFile(root.filePath(QStringLiteral("dri/") + QLatin1String(node))).open(QIODevice::WriteOnly);
        root.mkpath(QStringLiteral("drm/%1/device").arg(QLatin1String(node)));
        // Closed at the end of each pass, so the text is on disk before the probe reads it.
        QFile vendorFile(root.filePath(QStringLiteral("drm/%1/device/vendor").arg(QLatin1String(node))));
        QVERIFY(vendorFile.open(QIODevice::WriteOnly));
        vendorFile.write(vendor);
    }
    VideoEncoderConfig config;
    config.width = 320;
    config.height = 240;
    config.outputPath = dir.filePath(QStringLiteral("real.mp4"));
    config.renderNode = root.filePath(QStringLiteral("dri/renderD129"));
    auto probe = std::make_shared<FfmpegHardwareProbe>(root.filePath(QStringLiteral("dri")), root.filePath(QStringLiteral("drm")));
    const QList<HardwareEncoderCandidate> candidates = probe->candidates(config);
    QStringList order;
    // NVENC has no device, so its file name is empty and two spaces stand next to each other in
    // the expected "h264_nvenc  0x10de".
    for (const HardwareEncoderCandidate &c : candidates)
        order << c.encoderName + QLatin1Char(' ') + QFileInfo(c.device).fileName() + QLatin1Char(' ') + c.vendor;
    QCOMPARE(order, (QStringList{QStringLiteral("h264_vaapi renderD129 0x1002"), QStringLiteral("h264_vaapi renderD128 0x8086"),
                                 QStringLiteral("h264_nvenc  0x10de"), QStringLiteral("h264_qsv renderD128 0x8086")}));

    VideoEncoder encoder(probe);
    // One ignoreMessage() call covers one message, so the second search further down needs its
    // own.
    QTest::ignoreMessage(QtWarningMsg, kFallbackWarning);
    QVERIFY(encoder.initialize(config));
    QCOMPARE(encoder.encoderType(), EncoderType::X264);

    // And the machine's own nodes, whatever they are: without a working GPU encoder, libx264.
    VideoEncoder machine;
    // The first encoder is still alive and was set up with real.mp4, so this one gets a file of
    // its own. The render node is cleared as well, because it points into the made-up directory.
    config.outputPath = dir.filePath(QStringLiteral("machine.mp4"));
    config.renderNode.clear();
    QTest::ignoreMessage(QtWarningMsg, kFallbackWarning);
    QVERIFY(machine.initialize(config));
    QCOMPARE(machine.encoderType(), EncoderType::X264);
}

QTEST_GUILESS_MAIN(TestEncoderSearch)
#include "tst_encoder_search.moc"
