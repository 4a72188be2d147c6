// The downloader against a local HTTP server with one fault per path: the right result each time,
// a previous good file always intact, and nothing deleted but the temporary file.
#include "DownloadFile.h"
#include "HttpDownload.h"
#include "TestHttpsServer.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <QtTest>

// One fault server serves all cases. It is started once in initTestCase(), which also learns its
// port and the MD5 of the file it serves. Each case works in its own temporary folder, so
// leftovers of one cannot reach another.
class TestHttpDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void faults_data();
    void faults();
    void redirectsKeepTheFinalLength();
    void folderAtTargetIsLeftAlone();
    void readOnlyTargetIsReplaced();
    void safeFileNames_data();
    void safeFileNames();
    void logsUrlWithoutQuery();
    void httpsNeverFallsBackToHttp_data();
    void httpsNeverFallsBackToHttp();
    void downloadFileRun();
    void downloadFileRefusesUnusableNames_data();
    void downloadFileRefusesUnusableNames();
    void downloadFileStop();

private:
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    static QByteArray readAll(const QString &path);
    static bool writeFile(const QString &path, const QByteArray &bytes);

    QProcess m_server;
    int m_port = 0;
    QString m_md5;
};

// A file that cannot be opened reads as empty, so comparing with non-empty content also proves
// that the file exists.
QByteArray TestHttpDownload::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the whole content was taken. The file is closed on return, so the code under test
// sees the complete bytes.
bool TestHttpDownload::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestHttpDownload::initTestCase()
{
    m_server.setProgram(QStringLiteral("python3"));
    m_server.setArguments({QStringLiteral(HTTP_FAULT_SERVER)});
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    QVERIFY(m_server.waitForStarted());
    // The server prints two lines in a fixed order, first the port and then the MD5 of the good
    // file. Each is awaited as a whole line before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 60000);
    m_port = m_server.readLine().trimmed().toInt();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 60000);
    m_md5 = QString::fromLatin1(m_server.readLine().trimmed());
    QVERIFY(m_port > 0);
    // An MD5 digest is 16 bytes, so 32 hexadecimal digits. Any other length means that the two
    // lines were not what this test expects.
    QCOMPARE(m_md5.size(), 32);
}

void TestHttpDownload::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished();
}

// Each row is one path on the fault server. The md5 column holds a word that faults() turns into a
// real digest, because the digest is known only once the server runs. An empty message means that
// the error text is not compared.
void TestHttpDownload::faults_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("md5"); // "good", "GOOD", "bad" or empty
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");

    QTest::newRow("plain") << "/file.bin" << "good" << true << "";
    QTest::newRow("digest in upper case") << "/file.bin" << "GOOD" << true << "";
    QTest::newRow("no digest") << "/file.bin" << "" << true << "";
    // The backslashes go into the address as they are, right after the port, so the downloader has
    // to cope with them.
    QTest::newRow("backslashes") << "\\dir\\file.bin" << "good" << true << "";
    QTest::newRow("redirect with a body") << "/moved.bin" << "good" << true << "";
    QTest::newRow("no length") << "/nolength.bin" << "good" << true << "";
    QTest::newRow("404") << "/404" << "" << false << QString::fromUtf8("文件不存在,请检查文件目录！");
    QTest::newRow("405") << "/405" << "" << false << QString::fromUtf8("token不存在或token已过期请退出重启程序！");
    QTest::newRow("412") << "/412" << "" << false << QString::fromUtf8("token和path不能为空！");
    QTest::newRow("500") << "/500" << "" << false << "";
    QTest::newRow("truncated body") << "/truncated.bin" << "" << false << "";
    QTest::newRow("empty body") << "/empty.bin" << "" << false << "";
    QTest::newRow("digest mismatch") << "/file.bin" << "bad" << false << QString::fromUtf8("校验文件失败，请稍后再试！");
    QTest::newRow("redirect loop") << "/loop" << "" << false << "";
    QTest::newRow("stall") << "/stall.bin" << "" << false << "";
}

void TestHttpDownload::faults()
{
    QFETCH(QString, path);
    QFETCH(QString, md5);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString target = dir.filePath("model.bin");
    const QByteArray good = "the previous good file";
    // Two files are there before the download: the target with good content and an unrelated
    // neighbour. Both are needed to show what a failure leaves alone.
    for (const QString &name : {QStringLiteral("model.bin"), QStringLiteral("other.txt")})
        QVERIFY(writeFile(dir.filePath(name), good));
    // A leftover temporary file must not become part of the new download.
    QVERIFY(writeFile(target + "_tmp_download", "stale bytes"));

    // "bad" becomes 32 times the letter a: well formed, but not the digest of the served file. An
    // empty word gives an empty digest, and such a download must succeed without one.
    const QString expected = md5 == "good" ? m_md5 : md5 == "GOOD" ? m_md5.toUpper() : md5 == "bad" ? QString(32, 'a') : QString();
    HttpDownload download(target, expected);
    // A stall is declared after 5 s without bytes: long enough for a loaded machine.
    download.setTimeouts(60000, 5000);
    // A marker text, so that a failure which sets no error can be told from one that does.
    QString error = QStringLiteral("unchanged");
    const bool ok = download.download(url(path), error);

    QCOMPARE(ok, succeeds);
    QVERIFY(!QFileInfo::exists(target + "_tmp_download"));
    // The full listing, hidden entries included, must be exactly the two files from before. This
    // catches a deleted neighbour as well as any stray file under an unexpected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"model.bin", "other.txt"}));
    QCOMPARE(readAll(dir.filePath("other.txt")), good);
    if (succeeds) {
        QCOMPARE(download.finishedFilePath(), target);
        // Checked against the server's digest and not the one of the row, so the row without a
        // digest must have the right content too.
        QVERIFY(HttpDownload::checkFileMd5(target, m_md5));
        QCOMPARE(QFileInfo(target).size(), qint64(200000));
    } else {
        QVERIFY(download.finishedFilePath().isEmpty());
        QCOMPARE(readAll(target), good);
        // Every failure must set an error text, except the stall, which may leave it as it was.
        QVERIFY(error != QStringLiteral("unchanged") || path == "/stall.bin");
        if (!message.isEmpty())
            QCOMPARE(error, message);
    }
}

// A redirect's headers are not the final answer: the size query follows the redirect, and the
// length check takes the final response's length although Qt now and then joins both
// ("Content-Length: 7, 200000"; seen under load, so the download is repeated).
void TestHttpDownload::redirectsKeepTheFinalLength()
{
    QTemporaryDir dir;
    for (int i = 0; i < 30; ++i) {
        // A new name each round makes every download start without an earlier file at its target.
        const QString target = dir.filePath(QStringLiteral("moved%1.bin").arg(i));
        HttpDownload download(target, m_md5);
        QString error;
        QVERIFY2(download.download(url("/moved.bin"), error), qPrintable(QString::number(i) + ": " + error));
        QCOMPARE(download.getRemoteFileSize(url("/moved.bin")), qint64(200000));
    }
}

void TestHttpDownload::folderAtTargetIsLeftAlone()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("file.bin");
    QVERIFY(QDir().mkpath(target));
    // The file inside makes the folder non-empty, so the case also notices a folder that was
    // cleared or made anew.
    QVERIFY(writeFile(target + "/keep.txt", "keep"));

    HttpDownload download(target, m_md5);
    QString error;
    QVERIFY(!download.download(url("/file.bin"), error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(readAll(target + "/keep.txt"), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(target + "_tmp_download"));
}

void TestHttpDownload::readOnlyTargetIsReplaced()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("model.bin");
    QVERIFY(writeFile(target, "old"));
    // Without write permission the old file cannot simply be opened and overwritten. The download
    // has to put a new file in its place.
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));

    HttpDownload download(target, m_md5);
    QList<qint64> progress;
    // Runs while download() is still working. A failed comparison leaves only the lambda, but the
    // case is still marked as failed.
    connect(&download, &HttpDownload::sigDownloadProgress, this, [&](qint64 received, qint64 total) {
        QCOMPARE(total, qint64(200000));
        progress.append(received);
    });
    QString error;
    QVERIFY2(download.download(url("/file.bin"), error), qPrintable(error));
    QVERIFY(HttpDownload::checkFileMd5(target, m_md5));
    // The new file must not take over the read-only permission of the old one.
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::WriteOwner);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qint64(200000));
}

// An empty name means that the address is refused. Escapes count in their decoded form:
// "a%2F..%2F..%2Fetc" stands for "a/../../etc" and would lead out of the folder, %5C is a
// backslash and %0A a line feed.
void TestHttpDownload::safeFileNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://example.test/models/ggml-base.bin" << "ggml-base.bin";
    QTest::newRow("query not part of the name") << "https://example.test/a/ggml.bin?token=secret" << "ggml.bin";
    QTest::newRow("trailing slash") << "https://example.test/models/" << "";
    QTest::newRow("dot dot") << "https://example.test/models/.." << "";
    QTest::newRow("hidden") << "https://example.test/.bashrc" << "";
    QTest::newRow("encoded slash") << "https://example.test/a%2F..%2F..%2Fetc" << "";
    QTest::newRow("encoded backslash") << "https://example.test/a%5Cb.bin" << "";
    QTest::newRow("control character") << "https://example.test/a%0Ab.bin" << "";
}

void TestHttpDownload::safeFileNames()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(HttpDownload::safeFileNameFromUrl(QUrl(url)), name);
}

void TestHttpDownload::logsUrlWithoutQuery()
{
    // User name, password, query and fragment can all carry secrets, so none of them may reach a
    // log.
    QCOMPARE(HttpDownload::urlForLog(QUrl("https://user:pw@example.test/a/b.bin?token=secret#x")),
             QString("https://example.test/a/b.bin"));
}

void TestHttpDownload::httpsNeverFallsBackToHttp_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("HTTPS file") << "/file.bin" << true;
    QTest::newRow("HTTPS redirected to HTTP") << "/to-http" << false;
}

void TestHttpDownload::httpsNeverFallsBackToHttp()
{
    QFETCH(QString, path);
    QFETCH(bool, succeeds);

    TestHttpsServer https;
    // The redirect target is a good file on the plain HTTP server. A refusal is then due to the
    // change of scheme and not to a missing file.
    const QString error = https.start(url("/file.bin"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The CA is new for each row and must be in the default configuration before the download
    // starts. That configuration belongs to the whole process, so the added CA stays for the cases
    // that follow.
    tls.addCaCertificates(QSslCertificate::fromPath(https.caFile()));
    QSslConfiguration::setDefaultConfiguration(tls);

    QTemporaryDir dir;
    const QString target = dir.filePath("file.bin");
    QVERIFY(writeFile(target, "good"));

    HttpDownload download(target, QString());
    QString message;
    QCOMPARE(download.download(https.url(path), message), succeeds);
    // The HTTPS server's file has 50000 bytes and the HTTP one 200000, so the size tells which
    // server delivered it.
    if (succeeds)
        QCOMPARE(QFileInfo(target).size(), qint64(50000));
    else
        QCOMPARE(readAll(target), QByteArray("good"));
    QVERIFY(!QFileInfo::exists(target + "_tmp_download"));
}

void TestHttpDownload::downloadFileRun()
{
    QTemporaryDir dir;
    DownloadFile downloader;
    downloader.setUrl(url("/dir/file.bin?token=x"));
    downloader.setMd5(m_md5);
    // This folder does not exist yet, so the run has to create it.
    downloader.setSaveDir(dir.filePath("models"));
    QSignalSpy finished(&downloader, &DownloadFile::downloadFinish);
    QSignalSpy progress(&downloader, &DownloadFile::downloadProgress);
    downloader.startDownLoadModel();
    downloader.startDownLoadModel(); // already running: ignored
    QVERIFY(finished.wait(20000));
    // One signal for two starts shows that the second start did not begin a run of its own.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    // The text says "Error" even after a success, so a receiver has to go by the first argument.
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("download Error"));
    QCOMPARE(downloader.filePath(), dir.filePath("models/file.bin"));
    QVERIFY(HttpDownload::checkFileMd5(downloader.filePath(), m_md5));
    QTRY_VERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(200000));

    // A second run with a wrong digest fails and keeps the good file.
    downloader.wait();
    // A start during a run is ignored, so the wait has to come before this new start. The same
    // object is used again on purpose.
    downloader.setMd5(QString(32, 'a'));
    downloader.startDownLoadModel();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().at(0).toBool(), false);
    QCOMPARE(finished.last().at(1).toString(), QString::fromUtf8("校验文件失败，请稍后再试！"));
    // After a failure the object names no file, although the good file of the first run is still
    // on disk.
    QVERIFY(downloader.filePath().isEmpty());
    QVERIFY(HttpDownload::checkFileMd5(dir.filePath("models/file.bin"), m_md5));
}

// Rows are paths from which no usable file name can be taken. They match refused rows of
// safeFileNames_data(), here seen through DownloadFile.
void TestHttpDownload::downloadFileRefusesUnusableNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("trailing slash") << "/models/";
    QTest::newRow("dot dot") << "/models/..";
    QTest::newRow("hidden") << "/.profile";
}

void TestHttpDownload::downloadFileRefusesUnusableNames()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    const QString saveDir = dir.filePath("models/");
    DownloadFile downloader;
    downloader.setUrl(url(path));
    downloader.setSaveDir(saveDir);
    QSignalSpy finished(&downloader, &DownloadFile::downloadFinish);
    downloader.startDownLoadModel();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(downloader.filePath().isEmpty());
    // The folder is given back as it was set, including the slash at its end.
    QCOMPARE(downloader.saveDir(), saveDir);
    // No downloader was made: it would have created the folder.
    QVERIFY(!QFileInfo::exists(saveDir));
}

void TestHttpDownload::downloadFileStop()
{
    QTemporaryDir dir;
    DownloadFile downloader;
    downloader.setUrl(url("/stall.bin"));
    downloader.setSaveDir(dir.path());
    QSignalSpy finished(&downloader, &DownloadFile::downloadFinish);
    downloader.startDownLoadModel();
    // The temporary file appears with the first bytes; the server then stalls.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath("stall.bin_tmp_download")), 20000);

    QElapsedTimer timer;
    timer.start();
    downloader.stopDownLoad();
    // stopDownLoad() must return only after the run has ended, and well before ten seconds have
    // passed. Without this the object could be destroyed while its run is still active.
    QVERIFY(!downloader.isRunning());
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // Keeps handling events while it waits, so a finish signal that is still queued is counted as
    // well.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("download Error"));
    QVERIFY(downloader.filePath().isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("stall.bin")));
    // What arrived stays in the temporary file; the next download for this target discards it.
    QCOMPARE(QFileInfo(dir.filePath("stall.bin_tmp_download")).size(), qint64(1000));
    // A stop right after the start, before the run has made its downloader, ends it as well.
    timer.restart();
    downloader.startDownLoadModel();
    downloader.stopDownLoad();
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // Two starts have given two finish signals: a stopped run reports its end exactly once,
    // however early the stop came.
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.last().at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(TestHttpDownload)
#include "tst_http_download.moc"
