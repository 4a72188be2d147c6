// Mouse-track files: the binary layout byte for byte, both formats round trip, damaged and
// hostile files, format detection, and writes that fail report failure.
#include "mousetrack/TrackFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>

using namespace MouseTrack;

namespace {

// Builds the same track on every call, so tests can work out what to expect from the index. The
// negative offset and the negative x of the first two points (-5 and -2) exercise the sign
// handling.
Track sampleTrack(int points)
{
    Track track;
    track.header.screenIndex = 1;
    track.header.offsetX = -1920;
    track.header.offsetY = 120;
    track.header.width = 2560;
    track.header.height = 1440;
    track.header.startTime = 1765965600123;
    for (int i = 0; i < points; ++i) {
        TrackPoint point;
        point.t = i * 8;
        point.x = int16_t(i * 3 - 5);
        point.y = int16_t(1000 - i);
        point.cursor = uint8_t(i % 3 == 0 ? IBeam : Arrow);
        // Points 4, 14, 24 and so on are presses, and the point after each is its release. The
        // rest are moves without a button.
        point.event = uint8_t(i % 10 == 4 ? Down : (i % 10 == 5 ? Up : Move));
        point.button = point.event == Move ? 0 : Left;
        // Bit 1 means the cursor is visible and bit 2 that a button is held, so a press has 3 and
        // the other points have 1.
        point.flags = uint8_t(i % 10 == 4 ? 3 : 1);
        track.points << point;
    }
    // The tests that compare header.duration and header.pointCount expect them to fit the points.
    // binaryLayoutIsByteExact() does not make this call and sets its duration by hand.
    track.finalize();
    return track;
}

// A file that is missing or cannot be opened gives the same empty array as an empty file, so
// whether a file exists needs a separate check.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here leaves this helper but not its caller: the test is marked as failed and
// still runs on. The file is closed on return, so the caller can read it back straight away.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Compares plain values and binds no reference to a member, which matters because the members of
// the packed struct can be misaligned.
bool samePoint(const TrackPoint &a, const TrackPoint &b)
{
    return a.t == b.t && a.x == b.x && a.y == b.y && a.cursor == b.cursor && a.event == b.event
           && a.button == b.button && a.wheel == b.wheel && a.flags == b.flags;
}

} // namespace

class TestTrackFiles : public QObject
{
    Q_OBJECT

private slots:
    void binaryLayoutIsByteExact();
    void roundTrips_data();
    void roundTrips();
    void damagedBinaryFiles_data();
    void damagedBinaryFiles();
    void jsonReading_data();
    void jsonReading();
    void detectsFormat_data();
    void detectsFormat();
    void saveNamesAndFailures();
};

void TestTrackFiles::binaryLayoutIsByteExact()
{
    Track track;
    track.header.screenIndex = 2;
    track.header.offsetX = -1;
    track.header.offsetY = 1080;
    track.header.width = 1920;
    track.header.height = 1080;
    // All eight bytes differ, so a wrong byte order cannot go unnoticed. The smaller numbers serve
    // the same end: y = 0x1234 is expected as the bytes 34 12.
    track.header.startTime = 0x0102030405060708;
    track.header.duration = 999;  // written as held; pointCount comes from the list
    TrackPoint point;
    point.t = 300;
    point.x = -2;
    point.y = 0x1234;
    point.cursor = Hand;
    point.event = Down;
    point.button = Right;
    point.wheel = -120;
    point.flags = 3;
    track.points << point;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.mtrack"));
    QString error;
    QVERIFY(writeBinaryTrack(&error, track, path));
    // A header of 60 bytes and one record of 18, so 78 bytes with no padding in between. A change
    // to the order or width of a field breaks this comparison, and with it the reading of files
    // already written.
    const QByteArray expected = QByteArray::fromHex(
        "4352544d" "0100" "0200" "ffffffff" "38040000" "80070000" "38040000"
        "0807060504030201" "e703000000000000" "01000000"
        "00000000000000000000000000000000"
        "2c01000000000000" "feff" "3412" "01" "01" "02" "88ff" "03");
    QCOMPARE(fileBytes(path), expected);
}

void TestTrackFiles::roundTrips_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("binary") << false;
    QTest::newRow("json") << true;
}

void TestTrackFiles::roundTrips()
{
    QFETCH(bool, json);
    QTemporaryDir dir;
    Track track = sampleTrack(500);
    // Points 7, 8 and 9 are ordinary moves in sampleTrack(), so these changes do not disturb the
    // press and release at 4 and 5.
    track.points[7].wheel = 240;
    track.points[8].flags = 0;     // hidden cursor
    track.points[9].button = 3;    // two bits: no single name
    QString error, saved;
    QVERIFY(saveTrack(track, dir.filePath(QStringLiteral("mouse_screen1")), json ? TrackFormat::Json : TrackFormat::Binary,
                      &error, &saved));
    // The path was given without a suffix, so saveTrack() adds the one of the format and reports
    // the full name through `saved`.
    QCOMPARE(saved, dir.filePath(json ? QStringLiteral("mouse_screen1.mtrack.json") : QStringLiteral("mouse_screen1.mtrack")));
    QCOMPARE(detectTrackFormat(saved), json ? TrackFormat::Json : TrackFormat::Binary);

    const std::unique_ptr<Track> back = json ? readJsonTrack(&error, saved) : readBinaryTrack(&error, saved);
    QVERIFY(back);
    QCOMPARE(back->header.screenIndex, track.header.screenIndex);
    QCOMPARE(back->header.offsetX, track.header.offsetX);
    QCOMPARE(back->header.offsetY, track.header.offsetY);
    QCOMPARE(back->header.width, track.header.width);
    QCOMPARE(back->header.height, track.header.height);
    QCOMPARE(back->header.startTime, track.header.startTime);
    // Points are 8 ms apart and start at 0, so the last of 500 is at 3992 ms.
    QCOMPARE(back->header.duration, int64_t(499 * 8));
    QCOMPARE(back->header.pointCount, 500u);
    QCOMPARE(back->points.size(), 500);
    for (int i = 0; i < 500; ++i) {
        // A copy, so adjusting the expectation for JSON leaves the track itself alone.
        TrackPoint want = track.points[i];
        // JSON loses some detail, and the expectation is cut down to match: a press with flags 3
        // comes back with 1.
        if (json) {
            want.flags &= 1;  // "pressed" has no JSON key
            if (want.button == 3)
                want.button = 0;  // written as "none"
        }
        QVERIFY2(samePoint(back->points[i], want), qPrintable(QStringLiteral("point %1").arg(i)));
    }
    if (json) {
        // Looks at the file's own keys, which the round trip cannot show: "visible" is written for
        // the hidden point 8 and left out for the visible point 0.
        const QJsonObject root = QJsonDocument::fromJson(fileBytes(saved)).object();
        const QJsonObject hidden = root.value(QStringLiteral("points")).toArray().at(8).toObject();
        QCOMPARE(hidden.value(QStringLiteral("visible")), QJsonValue(false));
        QVERIFY(!root.value(QStringLiteral("points")).toArray().at(0).toObject().contains(QStringLiteral("visible")));
        QCOMPARE(root.value(QStringLiteral("points")).toArray().at(9).toObject().value(QStringLiteral("button")).toString(),
                 QStringLiteral("none"));
    }
}

// The rows are all cut or patched from one good file of 10 points, which is 60 + 10 * 18 = 240
// bytes. The bytes are held in memory, because the temporary directory goes away when this
// function returns.
void TestTrackFiles::damagedBinaryFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("error");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.mtrack"));
    QString error;
    writeBinaryTrack(&error, sampleTrack(10), path);
    const QByteArray good = fileBytes(path);

    // Byte 4, right behind the four magic bytes, is the low byte of the version.
    QByteArray version0 = good;
    version0[4] = 0;
    QByteArray version2 = good;
    version2[4] = 2;
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QByteArray huge = good.left(60);
    // The point count is the four bytes at offset 40. All ones make it 4294967295, the largest
    // value it can hold, while no record follows the header.
    huge.replace(40, 4, QByteArray("\xff\xff\xff\xff", 4));

    QTest::newRow("version 0 accepted") << version0 << true << 10 << QString();
    QTest::newRow("version 2") << version2 << false << 0 << QStringLiteral("Invalid file format or version");
    QTest::newRow("other magic") << badMagic << false << 0 << QStringLiteral("Invalid file format or version");
    QTest::newRow("short header") << good.left(30) << false << 0 << QStringLiteral("Invalid file format or version");
    // Points are counted from 0 in the message: with 132 bytes, points 0 to 3 are whole and point
    // 4 is the first one lacking.
    QTest::newRow("10 announced, 4 held") << good.left(60 + 4 * 18) << true << 4
                                           << QStringLiteral("Unexpected end of file at point 4");
    // The seven extra bytes are not a full record, so they are dropped and the result is the same
    // as in the row above.
    QTest::newRow("last record cut short") << good.left(60 + 4 * 18 + 7) << true << 4
                                            << QStringLiteral("Unexpected end of file at point 4");
    QTest::newRow("4294967295 announced in 60 bytes") << huge << true << 0
                                                      << QStringLiteral("Unexpected end of file at point 0");
}

void TestTrackFiles::damagedBinaryFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(int, points);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.mtrack"));
    writeBytes(path, bytes);
    // The text has to match the whole warning here, and the test fails if the warning does not
    // come. A row without an error registers nothing.
    if (!error.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[Mouse] 轨迹读取失败: ") + error));
    QString text;
    const std::unique_ptr<Track> track = readBinaryTrack(&text, path);
    // A null track and an error are separate results: a file that ends early gives the points read
    // so far and sets the error text as well.
    QCOMPARE(bool(track), readable);
    QCOMPARE(text, error);
    if (track) {
        QCOMPARE(track->points.size(), points);
        // The point list is sized by what the file holds, not by the announced count.
        QVERIFY(track->points.capacity() <= qMax(points, 10));
        // The header keeps the announced 10 even when four points were read, so callers must go by
        // the list's size. The file of exactly 60 bytes is left out because it announces a
        // different count.
        if (bytes.size() > 60)
            QCOMPARE(track->header.pointCount, 10u);
        for (int i = 0; i < points; ++i)
            QCOMPARE(int64_t(track->points[i].t), int64_t(i * 8)); // a copy: the packed member is misaligned
    }
}

void TestTrackFiles::jsonReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("check");

    // Unknown names do not fail the read: "whatever" becomes Arrow and "nope" becomes Move.
    // "app_starting" is read as Progress, whose written name is "progress", so it does not survive
    // a round trip.
    QTest::newRow("cursor names") << QByteArray(R"({"points":[{"t":1,"x":2,"y":3,"cursor":"app_starting","event":"down"},
        {"t":2,"cursor":"custom"},{"t":3,"cursor":"whatever","event":"nope"}]})") << QString() << QStringLiteral("cursors");
    // An offset needs both elements. With one, neither is used and both stay 0, while the index
    // and the size next to it still count.
    QTest::newRow("one-element offset") << QByteArray(R"({"screen":{"index":3,"offset":[5],"size":[800,600]}})")
                                        << QString() << QStringLiteral("offset");
    // The stored 999 gives way to the span of the points, 400 - 100 = 300. The bare 5 is not an
    // object and is skipped, which leaves two points.
    QTest::newRow("duration from points") << QByteArray(R"({"recording":{"startTime":1.5e12,"duration":999},
        "points":[{"t":100},5,{"t":400}]})") << QString() << QStringLiteral("duration");
    // Converting a double outside the 64-bit range to an integer is undefined in C++, and so is
    // the overflow of subtracting the smallest value from the largest. Both have to be caught
    // before they happen.
    QTest::newRow("times beyond 64 bits") << QByteArray(R"({"recording":{"startTime":1e30,"duration":-1e30},
        "points":[{"t":-1e300},{"t":9223372036854775807},{"t":1e300}]})") << QString() << QStringLiteral("extreme");
    QTest::newRow("parse error") << QByteArray("{\"points\": [") << QStringLiteral("JSON parse error") << QString();
    QTest::newRow("not an object") << QByteArray("[1,2]") << QStringLiteral("Invalid JSON structure: expected object")
                                   << QString();
}

void TestTrackFiles::jsonReading()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(QString, check);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.mtrack.json"));
    writeBytes(path, json);
    if (!error.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("轨迹读取失败: ") + error));
    QString text;
    const std::unique_ptr<Track> track = readJsonTrack(&text, path);
    if (!error.isEmpty()) {
        QVERIFY(!track);
        // Only the start is compared, which leaves room for details behind "JSON parse error".
        QVERIFY(text.startsWith(error));
        // There is no track in this case, and the checks below would go through a null pointer.
        return;
    }
    QVERIFY(track);
    if (check == QLatin1String("cursors")) {
        QCOMPARE(track->points[0].cursor, uint8_t(Progress));
        QCOMPARE(track->points[0].event, uint8_t(Down));
        QCOMPARE(cursorTypeName(track->points[0].cursor), QStringLiteral("progress"));
        QCOMPARE(track->points[1].cursor, uint8_t(Custom));
        QCOMPARE(track->points[2].cursor, uint8_t(Arrow));
        QCOMPARE(track->points[2].event, uint8_t(Move));
    } else if (check == QLatin1String("offset")) {
        QCOMPARE(track->header.screenIndex, uint16_t(3));
        QCOMPARE(track->header.offsetX, 0);
        QCOMPARE(track->header.offsetY, 0);
        QCOMPARE(track->header.width, 800u);
        // The JSON names no version, and the header still has to say 1.
        QCOMPARE(track->header.version, uint16_t(1));
    } else if (check == QLatin1String("extreme")) {
        // Clamped to the range, and the span between them saturates.
        QCOMPARE(track->points.size(), 3);
        QCOMPARE(int64_t(track->points[0].t), std::numeric_limits<int64_t>::min());
        QCOMPARE(int64_t(track->points[1].t), std::numeric_limits<int64_t>::max());
        QCOMPARE(int64_t(track->points[2].t), std::numeric_limits<int64_t>::max());
        QCOMPARE(track->header.duration, std::numeric_limits<int64_t>::max());
        QCOMPARE(track->header.startTime, std::numeric_limits<int64_t>::max());
    } else {
        QCOMPARE(track->points.size(), 2);
        QCOMPARE(track->header.duration, int64_t(300));
        QCOMPARE(track->header.startTime, int64_t(1500000000000));
    }
}

// The name is judged before the content. ".JSON" means JSON even over the binary magic, ".mtrack"
// in any case lets the first bytes decide, and another name gives Binary even when the content is
// JSON.
void TestTrackFiles::detectsFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    QTest::newRow("upper-case .JSON") << QStringLiteral("track.JSON") << QByteArray("CRTM") << int(TrackFormat::Json);
    QTest::newRow(".mtrack holding JSON") << QStringLiteral("a.mtrack") << QByteArray("[]") << int(TrackFormat::Json);
    QTest::newRow(".mtrack binary") << QStringLiteral("b.MTRACK") << QByteArray("CRTM") << int(TrackFormat::Binary);
    QTest::newRow("other name") << QStringLiteral("a.bin") << QByteArray("{}") << int(TrackFormat::Binary);
}

void TestTrackFiles::detectsFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QTemporaryDir dir;
    writeBytes(dir.filePath(name), content);
    QCOMPARE(int(detectTrackFormat(dir.filePath(name))), format);
    // A file that cannot be read leaves no content to judge, and the answer is Binary.
    QCOMPARE(int(detectTrackFormat(dir.filePath(QStringLiteral("missing.mtrack")))), int(TrackFormat::Binary));
}

void TestTrackFiles::saveNamesAndFailures()
{
    QTemporaryDir dir;
    const Track track = sampleTrack(1000);
    QString error, saved;
    QVERIFY(saveTrack(track, dir.filePath(QStringLiteral("x.MTRACK")), TrackFormat::Binary, &error, &saved));
    // The suffix is recognised in capitals too, so no second ".mtrack" is added and the spelling
    // stays as given.
    QCOMPARE(saved, dir.filePath(QStringLiteral("x.MTRACK")));

    // A place nobody may write (not even root): false with the reason.
    saved.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Mouse\\] 写入失败: Cannot open file")));
    QVERIFY(!saveTrack(track, QStringLiteral("/proc/velrec_track"), TrackFormat::Binary, &error, &saved));
    QVERIFY(error.startsWith(QStringLiteral("Cannot open file")));
    // The saved path is filled in on success alone, so it stays as cleared above.
    QVERIFY(saved.isEmpty());

    // A full disk, simulated by a file-size limit: both writers report it and the file already
    // there keeps its old content.
    const QByteArray before = fileBytes(saved = dir.filePath(QStringLiteral("x.MTRACK")));
    struct rlimit old {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write call fails with an error the writers can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit alone is lowered. The hard limit stays, so an ordinary user can raise the
    // soft one again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Mouse\\] 写入失败: Failed to write all data")));
    // 1500 points need 60 + 1500 * 18 = 27060 bytes, far over the 4096 allowed. The result goes
    // into a variable because a failing QVERIFY would return here and leave the limit and the
    // signal handler changed for the rest of the process.
    const bool binaryWritten = writeBinaryTrack(&error, sampleTrack(1500), saved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Mouse\\] 写入失败: Failed to write all data")));
    const bool jsonWritten = writeJsonTrack(&error, track, dir.filePath(QStringLiteral("y.mtrack.json")));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!binaryWritten);
    QVERIFY(!jsonWritten);
    // The old file holds 1000 points, 18060 bytes, so a new file in its place, whole or cut short,
    // would differ.
    QCOMPARE(fileBytes(saved), before);
    // Nothing was there before, so a failed write must not leave a partial file under the final
    // name.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("y.mtrack.json"))));
}

QTEST_GUILESS_MAIN(TestTrackFiles)
#include "tst_track_files.moc"
