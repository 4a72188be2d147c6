// The small operations of the QML helper through its QML surface, case by case.
#include "QmlHelper.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// Checks the QML helper's small operations one at a time: size formatting, path splitting, file
// URLs, digests, URL coding, file copying, file and image sizes, and screen lookups. Where a test
// has a table of rows, QtTest runs it once per row and QFETCH pulls that row's columns by name, so
// the names must match in both functions. The calls go straight to one helper object shared by the
// whole run. Files are created in temporary folders local to each test, so no test needs another's
// files.
class TestQmlHelperOperations : public QObject
{
    Q_OBJECT

private slots:
    void formatSize_data();
    void formatSize();
    void pathQueries_data();
    void pathQueries();
    void pathToFileUrl_data();
    void pathToFileUrl();
    void digests_data();
    void digests();
    void urlEncoding();
    void copyFile();
    void fileAndImageSizes();
    void screenFallbacks();

private:
    QmlHelper m_helper;
};

void TestQmlHelperOperations::formatSize_data()
{
    QTest::addColumn<qlonglong>("size");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0LL << 2 << "0 Bytes";
    QTest::newRow("negative") << -5LL << 2 << "-5 Bytes";
    QTest::newRow("1023") << 1023LL << 2 << "1023 Bytes";
    QTest::newRow("1024") << 1024LL << 2 << "1.00 KB";
    QTest::newRow("just below a MB") << 1048575LL << 2 << "1024.00 KB";
    QTest::newRow("one MB") << 1048576LL << 2 << "1.00 MB";
    QTest::newRow("2^50") << (1LL << 50) << 2 << "1.00 PB";
    QTest::newRow("2^60 stays in PB") << (1LL << 60) << 2 << "1024.00 PB";
    QTest::newRow("one decimal") << 1536LL << 1 << "1.5 KB";
}

void TestQmlHelperOperations::formatSize()
{
    QFETCH(qlonglong, size);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The decimal point does not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // German writes a decimal comma, so a result built with the default locale would read "1,5 KB"
    // here and fail.
    QCOMPARE(m_helper.formatSizeStr(size, decimals), expected);
    QLocale::setDefault(QLocale::c());
    // Rows with two decimals also pin the default of the second argument.
    if (decimals == 2)
        QCOMPARE(m_helper.formatSizeStr(size), expected);
}

// The base name ends at the first dot while the extension starts after the last one, so "a.tar.gz"
// gives "a" and "gz", and joining the two does not rebuild the file name. A path without a folder
// part reports "." as its folder.
void TestQmlHelperOperations::pathQueries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("dir");
    QTest::newRow("double extension") << "/x/a.tar.gz" << "a" << "gz" << "a.tar.gz" << "/x";
    QTest::newRow("bare name") << "a.txt" << "a" << "txt" << "a.txt" << ".";
    QTest::newRow("no extension") << "/x/README" << "README" << "" << "README" << "/x";
    QTest::newRow("spaces and letters") << "/tmp/Mes vidéos/été 2.mp4" << "été 2" << "mp4" << "été 2.mp4"
                                        << "/tmp/Mes vidéos";
    QTest::newRow("chinese") << "/录屏/项目.kwtp" << "项目" << "kwtp" << "项目.kwtp" << "/录屏";
}

void TestQmlHelperOperations::pathQueries()
{
    QFETCH(QString, path);
    QFETCH(QString, baseName);
    QFETCH(QString, extension);
    QFETCH(QString, fileName);
    QFETCH(QString, dir);
    QCOMPARE(m_helper.getBaseName(path), baseName);
    QCOMPARE(m_helper.getExtension(path), extension);
    QCOMPARE(m_helper.getFileName(path), fileName);
    QCOMPARE(m_helper.getPathDir(path), dir);
}

void TestQmlHelperOperations::pathToFileUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces stay") << "/a b/c.png" << "file:///a b/c.png";
    QTest::newRow("letters stay") << "/tmp/été/录屏.png" << "file:///tmp/été/录屏.png";
    // A "#" would end the path of the address: it must stay escaped.
    QTest::newRow("hash escaped") << "/tmp/a#1.png" << "file:///tmp/a%231.png";
}

void TestQmlHelperOperations::pathToFileUrl()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(m_helper.pathToFileUrl(path), expected);
    // Parsing the expected text must lead back to the same path: %23 turns into "#" again, and the
    // unescaped spaces and letters survive.
    if (!path.isEmpty())
        QCOMPARE(QUrl(expected).toLocalFile(), path);
}

void TestQmlHelperOperations::digests_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hmacHex");
    QTest::addColumn<QString>("hmacBase64");
    QTest::addColumn<QString>("sha1");
    QTest::addColumn<QString>("md5");
    // RFC 2202 case 2, the empty vectors, and UTF-8 text.
    QTest::newRow("rfc2202") << "Jefe" << "what do ya want for nothing?"
                             << "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79" << "7/zfauXrL6LSdBbV8YTfnCWafHk="
                             << "8f820394f95335182045da24f34de52bf8bc3432" << "d03cb659cbf9192dcd066272249f8412";
    QTest::newRow("empty") << "" << "" << "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"
                           << "+9sdGxiqbAgyS31ktx+3Y3BpDh0=" << "da39a3ee5e6b4b0d3255bfef95601890afd80709"
                           << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("utf-8") << "clé" << "录屏" << "" << "" << "" << "";
}

// A row either brings its expected digests or has them computed first; both kinds then go through
// the same four comparisons.
void TestQmlHelperOperations::digests()
{
    QFETCH(QString, key);
    QFETCH(QString, data);
    QFETCH(QString, hmacHex);
    QFETCH(QString, hmacBase64);
    QFETCH(QString, sha1);
    QFETCH(QString, md5);
    if (hmacHex.isEmpty()) {
        // No published vector: compare with openssl over the same UTF-8 bytes.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1"),
                                                  QStringLiteral("-hmac"), key});
        QVERIFY(openssl.waitForStarted());
        openssl.write(data.toUtf8());
        // openssl reads its input to the end before printing a digest, so without this close it
        // would keep waiting and waitForFinished would time out.
        openssl.closeWriteChannel();
        QVERIFY(openssl.waitForFinished());
        const QString line = QString::fromUtf8(openssl.readAllStandardOutput()).trimmed();
        // The digest is the last space-separated field, so the label openssl prints in front of it
        // does not matter.
        hmacHex = line.section(QLatin1Char(' '), -1);
        // SHA-1 is 20 bytes, hence 40 hex digits; an error text or empty output stops here instead
        // of becoming the expected value.
        QCOMPARE(hmacHex.size(), 40);
        // Base64 is taken over the 20 raw bytes, not over their hex text.
        hmacBase64 = QString::fromLatin1(QByteArray::fromHex(hmacHex.toLatin1()).toBase64());
        // With Qt's own hash over UTF-8 bytes as the reference, these two check mainly how the
        // helper turns text into bytes.
        sha1 = QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha1).toHex());
        md5 = QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    QCOMPARE(m_helper.hmacSha1(key, data), hmacHex);
    // The third argument switches from hex, the default, to Base64.
    QCOMPARE(m_helper.hmacSha1(key, data, false), hmacBase64);
    QCOMPARE(m_helper.sha1(data), sha1);
    QCOMPARE(m_helper.md5(data), md5);
}

void TestQmlHelperOperations::urlEncoding()
{
    const QString text = QStringLiteral("a b/é~-._:录");
    const QString encoded = m_helper.urlEncode(text);
    // Escaping works on UTF-8 bytes: "é" becomes two escapes and "录" three. The slash and colon
    // are escaped too, so this suits a single URL component and not a whole address, while ~ - . _
    // stay as they are.
    QCOMPARE(encoded, QStringLiteral("a%20b%2F%C3%A9~-._%3A%E5%BD%95"));
    QCOMPARE(m_helper.urlDecode(encoded), text);
}

// An empty string from copyFile means success, anything else is the error text. The steps build on
// each other: later checks rely on the target already holding "new content" and on the link made
// midway.
void TestQmlHelperOperations::copyFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("vidéo source.mp4"));
    const QString target = dir.filePath(QStringLiteral("target.mp4"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("new content");
    file.close();
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // A file that cannot be opened reads as empty, so the comparisons below also fail when the
    // file has disappeared.
    const auto contentOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // An existing destination is replaced.
    QCOMPARE(m_helper.copyFile(source, target), QString());
    QCOMPARE(contentOf(target), QByteArray("new content"));

    // A missing source leaves the destination alone.
    QCOMPARE(m_helper.copyFile(dir.filePath(QStringLiteral("gone.mp4")), target),
             QStringLiteral("copy error: src file no exist."));
    QCOMPARE(contentOf(target), QByteArray("new content"));

    // Copying a file onto itself, however spelled, keeps it.
    QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("link.mp4"))));
    // Three names for one file: the same path, one with a "./" step, and a symbolic link.
    // Comparing path text would catch only the first, and truncating the destination before
    // reading would wipe the source.
    const QStringList sameFile = {source, dir.path() + QStringLiteral("/./vidéo source.mp4"),
                                  dir.filePath(QStringLiteral("link.mp4"))};
    for (const QString &spelling : sameFile) {
        QCOMPARE(m_helper.copyFile(source, spelling), QString());
        QCOMPARE(contentOf(source), QByteArray("new content"));
    }

    // A copy that fails part-way leaves the file it was to replace as it was: a source that
    // cannot be read (a folder named like a file) gives an error and the old content stays.
    const QString unreadable = dir.filePath(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(unreadable));
    const QString failedRead = m_helper.copyFile(unreadable, target);
    QVERIFY2(failedRead.startsWith(QStringLiteral("copy error:")), qPrintable(failedRead));
    QCOMPARE(contentOf(target), QByteArray("new content"));
    // The three are the source, the target and the link; the folder is not counted. Hidden entries
    // are included so that a leftover with a dot name would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no partial file left

    // A destination in a missing folder reports the system's reason.
    const QString failed = m_helper.copyFile(source, dir.filePath(QStringLiteral("no/such/folder/x.mp4")));
    // The prefix "copy error:" is 11 characters long, so a longer text means a reason follows it.
    QVERIFY2(failed.startsWith(QStringLiteral("copy error:")) && failed.size() > 11, qPrintable(failed));
}

void TestQmlHelperOperations::fileAndImageSizes()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("image été.png"));
    // Unequal sides, so that swapped width and height would be noticed.
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(png));
    QCOMPARE(m_helper.getImageSize(png), QSize(37, 21));
    // The format comes from the content when the name says nothing.
    const QString unnamed = dir.filePath(QStringLiteral("picture"));
    QVERIFY(QFile::copy(png, unnamed));
    QCOMPARE(m_helper.getImageSize(unnamed), QSize(37, 21));
    // An unreadable image gives the invalid size (-1, -1), whereas a missing file's byte size is
    // 0, the same as for an empty file.
    QCOMPARE(m_helper.getImageSize(dir.filePath(QStringLiteral("missing.png"))), QSize(-1, -1));

    QCOMPARE(m_helper.getFileSize(png), QFileInfo(png).size());
    QCOMPARE(m_helper.getFileSize(dir.filePath(QStringLiteral("missing.png"))), 0LL);
    QVERIFY(m_helper.isDirectory(dir.path()));
    QVERIFY(!m_helper.isDirectory(png));
    QVERIFY(!m_helper.isDirectory(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!m_helper.isDirectory(QString()));
}

// Indexes just outside the list on both sides, -1 and the screen count, must fall back: to 60 Hz
// for the refresh rate and to the primary screen for the geometry. Expected values come from the
// running platform, so no particular display is assumed.
void TestQmlHelperOperations::screenFallbacks()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(m_helper.getScreenRefreshRate(-1), 60.0);
    QCOMPARE(m_helper.getScreenRefreshRate(int(screens.size())), 60.0);
    QCOMPARE(m_helper.getScreenRefreshRate(0), screens.first()->refreshRate());
    QCOMPARE(m_helper.getScreenAvailableGeometry(int(screens.size())), primary);
    QCOMPARE(m_helper.getScreenAvailableGeometry(-1), primary);
    QCOMPARE(m_helper.getWindowScreenAvailableGeometry(nullptr), primary);
    // Without an item there is nothing to map from, so the point comes back unchanged.
    QCOMPARE(m_helper.mapToGlobalQt5(nullptr, 10, 20), QPointF(10, 20));
    QCOMPARE(m_helper.applicationDirPath(), QCoreApplication::applicationDirPath());
}

QTEST_MAIN(TestQmlHelperOperations)
#include "tst_qml_helper_operations.moc"
