// What the camera delivers, turned into frame buffers: the YUV conversion goldens for both
// ranges, the device's row stride honoured and short buffers refused, the conversions
// against FFmpeg's own on the same pictures, and MJPEG made by FFmpeg decoding to its colours.
#include "camera/CameraFrameConverter.h"
#include "frames/FrameBufferPool.h"

#include <QColor>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {
// The sample only borrows the bytes of `data`, so the array passed in has to outlive every use of
// the sample. A bytesPerLine of 0 stands for tightly packed rows: the size tests below expect 12
// bytes for a 4x2 NV12 picture passed that way. Range defaults to Limited, so a test that wants
// full range has to say so.
CameraSample sampleOf(CameraPixelFormat layout, const QSize &size, const QByteArray &data, int bytesPerLine = 0,
                      CameraColorRange range = CameraColorRange::Limited)
{
    CameraSample sample;
    sample.pixelFormat = layout;
    sample.size = size;
    sample.bytesPerLine = bytesPerLine;
    sample.range = range;
    sample.data = reinterpret_cast<const uint8_t *>(data.constData());
    sample.length = std::size_t(data.size());
    return sample;
}

// Rows of `rowBytes` taken from `packed`, each padded to `stride` with 0xEE.
QByteArray padRows(const QByteArray &packed, int rowBytes, int stride)
{
    // The last row is padded too, so the result is exactly rows times stride. `stride` must be at
    // least `rowBytes`. The 0xEE filler is there to show up in the output if a converter reads
    // past a row's end.
    QByteArray out;
    for (int offset = 0; offset < packed.size(); offset += rowBytes)
        out += packed.mid(offset, rowBytes) + QByteArray(stride - rowBytes, '\xEE');
    return out;
}

// The BGRA rows of a buffer without their padding.
QByteArray packedBgra(const FrameBuffer &buffer)
{
    // Buffer rows may be wider than the picture, so each row is found through stride(0) and only
    // width * 4 bytes of it are kept. The result can then be compared with a packed array whatever
    // stride the pool chose.
    QByteArray out;
    for (int row = 0; row < buffer.size().height(); ++row)
        out.append(reinterpret_cast<const char *>(buffer.constData(0)) + row * buffer.stride(0),
                   buffer.size().width() * 4);
    return out;
}

// Runs the ffmpeg found on PATH, feeding `input` to its stdin and returning its stdout. An empty
// array means failure: a program that did not start, 30 seconds exceeded, a crash or a nonzero
// exit code. Callers have to check for it, and a machine without ffmpeg fails these tests instead
// of skipping them.
QByteArray ffmpeg(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList {"-v", "error"} + arguments);
    process.write(input);
    // Closing the channel gives ffmpeg end of file on stdin. Without it a run that reads from "-"
    // could wait for more input until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << arguments << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}
} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with its table by
// name: goldens() runs once for each row that goldens_data() adds. The tests share only the pool,
// and each builds its own converter on it.
class TestCameraConversion : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void goldens_data();
    void goldens();
    void strideIsHonoured_data();
    void strideIsHonoured();
    void shortOrNarrowPicturesAreDropped_data();
    void shortOrNarrowPicturesAreDropped();
    void matchesFfmpeg_data();
    void matchesFfmpeg();
    void mjpegColours_data();
    void mjpegColours();
    void brokenMjpegIsDropped();

private:
    std::shared_ptr<FrameBufferPool> m_pool;
};

// Qt Test calls this before every test and every data row, so each starts with a full pool and a
// buffer kept by one row cannot affect the next.
void TestCameraConversion::init()
{
    m_pool = FrameBufferPool::create(4);
}

void TestCameraConversion::goldens_data()
{
    // Enums travel through the tables as int and are cast back in the test, which avoids
    // registering them as metatypes.
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("r");

    const int full = int(CameraColorRange::Full);
    const int limited = int(CameraColorRange::Limited);
    for (const auto layout : {CameraPixelFormat::Yuy2, CameraPixelFormat::Nv12}) {
        const char *name = cameraPixelFormatName(layout);
        const int l = int(layout);
        // Full range: the JPEG form, luma taken as it is.
        QTest::addRow("%s full grey", name) << l << full << 128 << 128 << 128 << 128 << 128 << 128;
        // Blue is 0 + 1.772 * (255 - 128) = 225.04. Green comes out near -44 and has to clamp to 0
        // rather than wrap.
        QTest::addRow("%s full blue end", name) << l << full << 0 << 255 << 128 << 225 << 0 << 0;
        // Blue is 81 + 1.772 * (90 - 128) = 13.66 and the golden is 13, so the fraction is
        // dropped, not rounded up. Red is 81 + 1.402 * 112 = 238.02.
        QTest::addRow("%s full red", name) << l << full << 81 << 90 << 240 << 13 << 14 << 238;
        // Limited range, what cameras deliver: 16..235 luma spreads over 0..255.
        QTest::addRow("%s limited grey", name) << l << limited << 128 << 128 << 128 << 130 << 130 << 130;
        // Luma 0 lies below the limited black of 16 and contributes about -18.6. Added to 2.017 *
        // 127 = 256.2 that gives 237. Clamping luma to 0 before adding chroma would give 255
        // instead, so this row pins the order of the two steps.
        QTest::addRow("%s limited blue end", name) << l << limited << 0 << 255 << 128 << 237 << 0 << 0;
        // The exact formula gives red 254.4, while the golden 255 agrees with 8-bit fixed point:
        // (298 * 65 + 409 * 112 + 128) / 256 = 255.1. More precise coefficients in the converter
        // could therefore move this value by one.
        QTest::addRow("%s limited red", name) << l << limited << 81 << 90 << 240 << 0 << 0 << 255;
        QTest::addRow("%s limited black", name) << l << limited << 16 << 128 << 128 << 0 << 0 << 0;
        QTest::addRow("%s limited white", name) << l << limited << 235 << 128 << 128 << 255 << 255 << 255;
    }
}

void TestCameraConversion::goldens()
{
    QFETCH(int, layout);
    QFETCH(int, range);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(int, b);
    QFETCH(int, g);
    QFETCH(int, r);

    // A 4x2 picture of one colour, rows padded past the picture with other bytes.
    QByteArray data;
    int stride;
    if (CameraPixelFormat(layout) == CameraPixelFormat::Yuy2) {
        // YUY2 stores two pixels in four bytes as Y U Y V. Four such groups make the 4x2 picture,
        // 8 bytes a row, padded here to 12.
        const char pair[4] = {char(y), char(u), char(y), char(v)};
        stride = 12;
        data = padRows(QByteArray(pair, 4).repeated(4), 8, stride);
    } else {
        // NV12 is 8 luma bytes followed by one row of interleaved UV pairs at half resolution.
        // That makes three rows of 4 bytes, the chroma row using the same stride as luma.
        const char uv[2] = {char(u), char(v)};
        stride = 8;
        data = padRows(QByteArray(8, char(y)) + QByteArray(uv, 2).repeated(2), 4, stride);
    }
    CameraFrameConverter converter(m_pool);
    // ignoreMessage also demands the message: the row fails if the warning never comes. Asking for
    // BGRA from NV12 is what triggers it.
    if (CameraPixelFormat(layout) == CameraPixelFormat::Nv12)
        QTest::ignoreMessage(QtWarningMsg, "[Camera] NV12 使用 CPU 回退(BGRA)，性能较差");
    const auto buffer = converter.convert(
        sampleOf(CameraPixelFormat(layout), QSize(4, 2), data, stride, CameraColorRange(range)),
        FrameData::TextureFormat_BGRA8);
    QVERIFY(buffer);
    QCOMPARE(buffer->format(), FrameData::TextureFormat_BGRA8);
    const char pixel[4] = {char(b), char(g), char(r), char(255)};
    QCOMPARE(packedBgra(*buffer), QByteArray(pixel, 4).repeated(8));
}

void TestCameraConversion::strideIsHonoured_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QByteArray>("packed");  // the picture without padding
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("stride");
    QTest::addColumn<QByteArray>("expectedBgra");  // empty: NV12 passes through unchanged

    // A 4x4 picture: 16 luma bytes, then two chroma rows of 4. Every luma byte differs, so a
    // swapped or shifted row shows up in the comparison.
    QTest::newRow("NV12 through") << int(CameraPixelFormat::Nv12) << QByteArray("abcdefghijklmnopUVuvWXwx") << 4 << 16
                                  << QByteArray();
    // The fourth byte of each pixel is expected back as it came, not replaced by 0xFF as in the
    // 24-bit layouts.
    QTest::newRow("RGB32") << int(CameraPixelFormat::Rgb32) << QByteArray("b0g0r0a0b1g1r1a1") << 8 << 20
                           << QByteArray("b0g0r0a0b1g1r1a1");
    // The expected literal is split after \xFF because the following b would otherwise be read as
    // another hex digit of the escape.
    QTest::newRow("RGB24 swaps to BGR") << int(CameraPixelFormat::Rgb24) << QByteArray("RGBrgbXYZxyz") << 6 << 8
                                        << QByteArray("BGR\xFF" "bgr\xFFZYX\xFFzyx\xFF");
    // A stride of 7 is no multiple of 4, so the row step has to come from the sample and not from
    // an assumed alignment.
    QTest::newRow("BGR24") << int(CameraPixelFormat::Bgr24) << QByteArray("BGRbgrXYZxyz") << 6 << 7
                           << QByteArray("BGR\xFF" "bgr\xFFXYZ\xFFxyz\xFF");
}

void TestCameraConversion::strideIsHonoured()
{
    QFETCH(int, layout);
    QFETCH(QByteArray, packed);
    QFETCH(int, rowBytes);
    QFETCH(int, stride);
    QFETCH(QByteArray, expectedBgra);

    const bool nv12 = CameraPixelFormat(layout) == CameraPixelFormat::Nv12;
    const QSize size = nv12 ? QSize(4, 4) : QSize(2, 2);
    CameraFrameConverter converter(m_pool);
    const QByteArray data = padRows(packed, rowBytes, stride);
    // outputFormat() picks the target for the layout. NV12 is expected to stay NV12 here, unlike
    // in goldens(), where BGRA is forced.
    const auto buffer = converter.convert(sampleOf(CameraPixelFormat(layout), size, data, stride),
                                          CameraFrameConverter::outputFormat(CameraPixelFormat(layout), size));
    QVERIFY(buffer);
    if (!nv12) {
        QCOMPARE(packedBgra(*buffer), expectedBgra);
        return;
    }
    QCOMPARE(buffer->format(), FrameData::TextureFormat_NV12);
    QByteArray planes;
    // Both planes are 4 bytes wide, since two UV pairs take as much room as four luma samples.
    // Only the heights differ, so one literal width serves both.
    for (int plane = 0; plane < 2; ++plane) {
        for (int row = 0; row < buffer->planeHeight(plane); ++row)
            planes.append(reinterpret_cast<const char *>(buffer->constData(plane)) + row * buffer->stride(plane), 4);
    }
    QCOMPARE(planes, packed);
}

void TestCameraConversion::shortOrNarrowPicturesAreDropped_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("log");

    // 4x2 pictures. NV12 4x2 needs 3 rows of its stride, YUY2 2 rows of 8 bytes, RGB24 2 of 12.
    QTest::newRow("NV12 one byte short") << int(CameraPixelFormat::Nv12) << 0 << 11
                                         << "[Camera] 数据大小不匹配 期望: 12 实际: 11";
    // 20 bytes would cover the 12 of a packed picture, but at a stride of 8 the three rows need
    // 24. The size check has to use the stride.
    QTest::newRow("NV12 enough packed but not at its stride") << int(CameraPixelFormat::Nv12) << 8 << 20
                                                              << "[Camera] 数据大小不匹配 期望: 24 实际: 20";
    QTest::newRow("YUY2 one byte short") << int(CameraPixelFormat::Yuy2) << 0 << 15
                                         << "[Camera] 数据大小不匹配 期望: 16 实际: 15";
    // 64 bytes are more than enough, so only the stride check can refuse this one: a row of four
    // pixels needs 16 bytes and the stride is 12.
    QTest::newRow("RGB32 stride narrower than a row") << int(CameraPixelFormat::Rgb32) << 12 << 64
                                                      << "[Camera] 行跨度不足 期望至少: 16 实际: 12";
    QTest::newRow("RGB24 short") << int(CameraPixelFormat::Rgb24) << 0 << 23
                                 << "[Camera] 数据大小不匹配 期望: 24 实际: 23";
    // An unknown layout is measured as RGB32, 2 rows of 16 bytes, and logs a second warning about
    // that fallback.
    QTest::newRow("unknown layout short") << int(CameraPixelFormat::Other) << 0 << 31
                                          << "[Camera] 数据大小不匹配 期望: 32 实际: 31";
}

void TestCameraConversion::shortOrNarrowPicturesAreDropped()
{
    QFETCH(int, layout);
    QFETCH(int, bytesPerLine);
    QFETCH(int, length);
    QFETCH(QString, log);

    const QByteArray data(length, '\x50');
    const auto sample = sampleOf(CameraPixelFormat(layout), QSize(4, 2), data, bytesPerLine);
    if (CameraPixelFormat(layout) == CameraPixelFormat::Other)
        QTest::ignoreMessage(QtWarningMsg, "[Camera] 未知输出格式，按 RGB32 处理");
    QTest::ignoreMessage(QtWarningMsg, log.toUtf8().constData());
    CameraFrameConverter converter(m_pool);
    QVERIFY(!converter.convert(sample, CameraFrameConverter::outputFormat(sample.pixelFormat, sample.size)));
    // A refused picture must not keep a buffer out of the pool.
    QCOMPARE(m_pool->available(), m_pool->capacity());
}

void TestCameraConversion::matchesFfmpeg_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("ffmpegFormat");  // how FFmpeg writes the camera's picture

    QTest::newRow("YUY2, limited range") << int(CameraPixelFormat::Yuy2) << "yuyv422";
    QTest::newRow("NV12, limited range") << int(CameraPixelFormat::Nv12) << "nv12";
    QTest::newRow("MJPEG 4:2:2") << int(CameraPixelFormat::Mjpg) << "yuvj422p";
    QTest::newRow("MJPEG 4:2:0") << int(CameraPixelFormat::Mjpg) << "yuvj420p";
}

void TestCameraConversion::matchesFfmpeg()
{
    QFETCH(int, layout);
    QFETCH(QString, ffmpegFormat);
    const QSize size(160, 96);
    const QString dims = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    const bool mjpeg = CameraPixelFormat(layout) == CameraPixelFormat::Mjpg;

    // The camera's picture, and FFmpeg's own BGRA of exactly that picture.
    const QByteArray picture = ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + dims, "-frames:v", "1", "-pix_fmt",
                                       ffmpegFormat, "-f", mjpeg ? "mjpeg" : "rawvideo", "-"});
    QVERIFY(!picture.isEmpty());
    const QStringList input = mjpeg ? QStringList {"-f", "mjpeg"}
                                    : QStringList {"-f", "rawvideo", "-pix_fmt", ffmpegFormat, "-s", dims};
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(picture);
    // ffmpeg reads the file from another process, so bytes still in Qt's write buffer would be
    // missing there.
    file.flush();
    // NV12 goes to FFmpeg's planar 4:2:0 first (a lossless repack), whose BGRA conversion takes
    // chroma from the pixel's own pair of rows, as a camera's NV12 is meant.
    const QStringList filter = ffmpegFormat == QLatin1String("nv12") ? QStringList {"-vf", "format=yuv420p"}
                                                                      : QStringList {};
    const QByteArray reference = ffmpeg(input + QStringList {"-i", file.fileName()} + filter
                                        + QStringList {"-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    // This also catches a failed ffmpeg run, which returns an empty array. The comparison loop
    // relies on the size when it indexes `reference`.
    QCOMPARE(reference.size(), size.width() * size.height() * 4);

    CameraFrameConverter converter(m_pool);
    if (CameraPixelFormat(layout) == CameraPixelFormat::Nv12)
        QTest::ignoreMessage(QtWarningMsg, "[Camera] NV12 使用 CPU 回退(BGRA)，性能较差");
    // The sample keeps the Limited default even for MJPEG, although the yuvj formats are full
    // range.
    const auto buffer = converter.convert(sampleOf(CameraPixelFormat(layout), size, picture),
                                          FrameData::TextureFormat_BGRA8);
    QVERIFY(buffer);
    QCOMPARE(buffer->size(), size);
    const QByteArray ours = packedBgra(*buffer);

    // Rounding and chroma placement differ by a step or two; a wrong range or matrix would be
    // off by ten and more over whole areas.
    double total = 0;
    int far = 0;
    for (int i = 0; i < ours.size(); ++i) {
        // Going through uint8_t matters where char is signed: 127 against 128 would otherwise
        // count as 255 apart instead of 1.
        const int diff = std::abs(int(uint8_t(ours[i])) - int(uint8_t(reference[i])));
        total += diff;
        if (diff > 6)
            ++far;
    }
    const double mean = total / ours.size();
    qInfo() << "mean difference" << mean << "channels off by more than 6:" << far;
    // Alpha is counted as well. Where it matches, a mean of 1.5 over four channels allows 2.0 over
    // the three colour channels.
    QVERIFY2(mean < 1.5, qPrintable(QString::number(mean)));
    // For 160x96 there are 61440 channel values, so fewer than 1228 may be off by more than 6.
    QVERIFY2(far < ours.size() / 50, qPrintable(QString::number(far)));
}

void TestCameraConversion::mjpegColours_data()
{
    QTest::addColumn<QString>("chroma");
    QTest::newRow("4:2:2") << "yuvj422p";
    QTest::newRow("4:2:0") << "yuvj420p";
}

void TestCameraConversion::mjpegColours()
{
    QFETCH(QString, chroma);
    // One picture of 16x16 patches (whole JPEG blocks, so colours do not bleed into the centres).
    const QList<QRgb> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x336699, 0xE0B040};
    // Seven patches give a 112x16 picture, one 16x16 block per colour even with 4:2:0 chroma.
    const QSize size(16 * int(colours.size()), 16);
    QByteArray rgb;
    for (int row = 0; row < size.height(); ++row) {
        for (const QRgb colour : colours) {
            const char pixel[3] = {char(qRed(colour)), char(qGreen(colour)), char(qBlue(colour))};
            rgb += QByteArray(pixel, 3).repeated(16);
        }
    }
    const QString dims = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    const QByteArray jpeg = ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", dims, "-i", "-", "-frames:v", "1",
                                    "-pix_fmt", chroma, "-q:v", "2", "-f", "mjpeg", "-"},
                                   rgb);
    QVERIFY(!jpeg.isEmpty());

    CameraFrameConverter converter(m_pool);
    const auto buffer = converter.convert(sampleOf(CameraPixelFormat::Mjpg, size, jpeg), FrameData::TextureFormat_BGRA8);
    QVERIFY(buffer);
    QCOMPARE(buffer->size(), size);
    for (int i = 0; i < colours.size(); ++i) {
        // Samples the centre of patch i, row 8 and column 16 * i + 8, four bytes per pixel. Patch
        // 3 is read at column 56, byte 224 of that row. JPEG is lossy, hence a tolerance of 6 on
        // colour, while alpha must be exactly 255.
        const uint8_t *pixel = buffer->constData(0) + 8 * buffer->stride(0) + (16 * i + 8) * 4;
        const int expected[3] = {qBlue(colours[i]), qGreen(colours[i]), qRed(colours[i])};
        for (int channel = 0; channel < 3; ++channel) {
            QVERIFY2(std::abs(int(pixel[channel]) - expected[channel]) <= 6,
                     qPrintable(QStringLiteral("colour %1 channel %2: %3, expected %4")
                                    .arg(colours[i], 6, 16, QLatin1Char('0'))
                                    .arg(channel)
                                    .arg(pixel[channel])
                                    .arg(expected[channel])));
        }
        QCOMPARE(int(pixel[3]), 255);
    }
}

void TestCameraConversion::brokenMjpegIsDropped()
{
    CameraFrameConverter converter(m_pool);
    const QByteArray garbage = QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20).repeated(50);
    // Only the start of the message is matched, so whatever follows it may vary.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Camera\\] MJPEG 解码失败"));
    QVERIFY(!converter.convert(sampleOf(CameraPixelFormat::Mjpg, QSize(64, 32), garbage),
                               FrameData::TextureFormat_BGRA8));
    // An empty sample goes through the same converter after the failed decode. Just the null
    // result is checked here, with no particular message demanded.
    QVERIFY(!converter.convert(sampleOf(CameraPixelFormat::Mjpg, QSize(64, 32), QByteArray()),
                               FrameData::TextureFormat_BGRA8));
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCameraConversion)
#include "tst_camera_conversion.moc"
