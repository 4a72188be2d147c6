// Speech-model downloads through the generator from a local HTTPS server with a CA made for the
// test: the road to the transcription, progress, every way a download can go wrong, and cancel.
#include "SubtitleTestSupport.h"

#include "subtitles/SubtitleGenerator.h"
#include "project/RecordMetadata.h"

#include <QtTest>

#include <QSslCertificate>
#include <QSslConfiguration>

using namespace SubtitleTest;

namespace {
// Half of the 60000 ms transfer timeout used by default, so a download that hangs fails the wait
// and cannot pass by timing out.
constexpr int WaitMs = 30000;
// Also the last part of the digest's settings key, and with ".downloading" appended the name of
// the temporary file.
const QString ModelName = QStringLiteral("ggml-base.bin");
} // namespace

// The certificates, the served file and the server are made once; init() gives each test row its
// own project and model folder. A test first writes the download source to the settings with
// setSource(), then starts a request and follows it through a CallbackLog and signal spies. The
// path in the address tells the server how to behave, so one process covers both good and bad
// transfers.
class TestModelDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void downloadsAndTranscribes_data();
    void downloadsAndTranscribes();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();
    void cancelLeavesNothingAndReportsNothing();

private:
    void setSource(const QString &mode, const QString &digest, int timeoutMs = 60000);
    QStringList modelFolderFiles() const;
    void request(SubtitleGenerator &generator, CallbackLog &log);

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QByteArray m_model;
    QString m_sha256;
    QString m_models;
    std::unique_ptr<TestProject> m_project;
};

// The order matters: the script writes the certificate files that the TLS setup and the server
// need, the served file must be complete before the server gets its name, and the port is known
// only once the server has printed it.
void TestModelDownload::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QVERIFY(preloadPlugin(fakePluginPath()));
    QVERIFY(m_dir.isValid());
    QCOMPARE(QProcess::execute(QStringLiteral(TEST_CA_SCRIPT), {m_dir.path()}), 0);
    // Adds the test's CA to the default configuration's own and sets the result as the default for
    // connections opened later, so the generator accepts the local server without any setting of
    // its own.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem"))));
    QSslConfiguration::setDefaultConfiguration(tls);

    // A model-shaped file: the ggml magic, then 3 MB of a pattern.
    m_model = QByteArrayLiteral("lmgg");
    m_model.reserve(3 << 20);
    // The pattern repeats every 251 bytes, which does not divide the usual block sizes. A lost
    // 4096-byte block shifts what follows by 4096 % 251 = 80 places, so the final comparison of
    // contents would notice it.
    for (int i = 0; i < (3 << 20); ++i)
        m_model.append(char((i * 7 + 3) % 251));
    m_sha256 = QString::fromLatin1(QCryptographicHash::hash(m_model, QCryptographicHash::Sha256).toHex());
    QFile served(m_dir.filePath(QStringLiteral("served.bin")));
    QVERIFY(served.open(QIODevice::WriteOnly));
    served.write(m_model);
    // Closing flushes the buffered bytes to disk before the server is started on the file.
    served.close();

    m_server.setProgram(QStringLiteral("python3"));
    m_server.setArguments({QStringLiteral(MODEL_SERVER), m_dir.filePath(QStringLiteral("server.pem")),
                           m_dir.filePath(QStringLiteral("server.key")), served.fileName()});
    // The server's errors show up in the test output, while its standard output stays readable
    // here for the port number.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    QVERIFY(m_server.waitForStarted());
    // Waits for a whole line, so that a port number is not read half written.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 30000);
    // toInt() gives 0 for anything that is not a number, which the next check rejects.
    m_port = m_server.readLine().trimmed().toInt();
    QVERIFY(m_port > 0);

    QString error;
    QVERIFY2(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", m_dir.filePath("speech.wav")}, &error),
             qPrintable(error));
}

// Waiting after the kill lets the process end before the QProcess member is destroyed.
void TestModelDownload::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished();
}

// Runs before each data row, not just each test function, so the counter gives every row fresh
// folders and no model from an earlier row can make a download unnecessary.
void TestModelDownload::init()
{
    static int round = 0;
    ++round;
    // Replaces and destroys the previous row's project. The generators that pointed into it were
    // local to their test and are gone by now.
    m_project = std::make_unique<TestProject>(m_dir.filePath(QStringLiteral("project%1").arg(round)));
    m_project->metadata->microphonePath = m_dir.filePath(QStringLiteral("speech.wav"));
    // Neither level of this folder is created here, so the generator has to make the whole path.
    m_models = m_dir.filePath(QStringLiteral("models%1/nested").arg(round));
    scriptFake(QStringLiteral("complete"));
}

// A mode that starts with "http" is taken as the complete base address; any other word becomes the
// first path segment on the local server, so "ok" gives /ok/whisper.cpp/resolve/main/. The
// QSettings object writes its values out when it is destroyed, so they are on disk on return.
void TestModelDownload::setSource(const QString &mode, const QString &digest, int timeoutMs)
{
    // The folder depends on the organization and application names, which initTestCase() must have
    // set before.
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                           + QStringLiteral("/OrvaneSettings.ini"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("SpeechModels/baseUrl"),
                      mode.startsWith(QLatin1String("http"))
                          ? mode
                          : QStringLiteral("https://127.0.0.1:%1/%2/whisper.cpp/resolve/main/").arg(m_port).arg(mode));
    settings.setValue(QStringLiteral("SpeechModels/digest/") + ModelName, digest);
    settings.setValue(QStringLiteral("SpeechModels/transferTimeoutMs"), timeoutMs);
}

// QDir::System is what lists a link to a device, so a leftover link from the "failed write" row
// would be seen. A folder that does not exist gives an empty list.
QStringList TestModelDownload::modelFolderFiles() const
{
    return QDir(m_models).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

// Uses the microphone as source, so no mixing state comes before the model check in the expected
// lists.
void TestModelDownload::request(SubtitleGenerator &generator, CallbackLog &log)
{
    generator.setModelStoragePath(m_models);
    generator.doGenerate(QStringLiteral("auto"), SubtitleGenerator::WhisperModel_Base,
                         SubtitleGenerator::AudioSource_Microphone, log.onProgress(), log.onSuccess(),
                         log.onFailure(), log.onDownloadProgress(), log.onStateChanged());
}

void TestModelDownload::downloadsAndTranscribes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("withDigest");
    QTest::addColumn<bool>("lengthKnown");
    QTest::newRow("with length and digest") << "ok" << true << true;
    QTest::newRow("no digest listed") << "ok" << false << true;
    QTest::newRow("no length") << "nolength" << true << false;
}

void TestModelDownload::downloadsAndTranscribes()
{
    QFETCH(QString, mode);
    QFETCH(bool, withDigest);
    QFETCH(bool, lengthKnown);
    setSource(mode, withDigest ? QStringLiteral("sha256:") + m_sha256 : QString());
    SubtitleGenerator generator(m_project->metadata.get());
    QSignalSpy progress(&generator, &SubtitleGenerator::modelDownloadProgress);
    CallbackLog log;
    request(generator, log);
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    QCOMPARE(log.failures(), QStringList());
    // The full road: model check (2), download (3), loading (4), transcribing (5) and completed
    // (6).
    QCOMPARE(log.states(), (QList<int>{2, 3, 4, 5, 6}));

    const QList<double> received = log.values(QStringLiteral("download"), 0);
    const QList<double> percent = log.values(QStringLiteral("download"), 2);
    QVERIFY(!received.isEmpty());
    QVERIFY(std::is_sorted(received.begin(), received.end()));
    QCOMPARE(received.last(), double(m_model.size()));
    // Each progress callback must be matched by one modelDownloadProgress signal.
    QCOMPARE(progress.size(), received.size());
    if (lengthKnown) {
        QVERIFY(std::is_sorted(percent.begin(), percent.end()));
        QCOMPARE(percent.last(), 100.0);
        QCOMPARE(log.values(QStringLiteral("download"), 1).last(), double(m_model.size()));
    } else {
        // Until the end, when Qt reports the received count as the total, no length is known.
        const QList<double> expected = log.values(QStringLiteral("download"), 1);
        QList<double> unknownLengthReceived;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // A report without a known total must show 0 percent instead of a made-up or
            // divided-by-zero value, while the received count goes on.
            if (expected[i] <= 0) {
                QCOMPARE(percent[i], 0.0);
                unknownLengthReceived.append(received[i]);
            }
        }
        // At least two such reports with a growing count show that progress moves without a
        // length, not just at the end.
        QVERIFY(unknownLengthReceived.size() > 1);
        QVERIFY(unknownLengthReceived.last() > unknownLengthReceived.first());
    }

    // The list has to match exactly, so a ".downloading" file left beside the model would fail
    // here.
    QCOMPARE(modelFolderFiles(), QStringList{ModelName});
    QFile model(m_models + QLatin1Char('/') + ModelName);
    QVERIFY(model.open(QIODevice::ReadOnly));
    QCOMPARE(model.readAll(), m_model);
    QString loadedModel;
    // Asks the fake plug-in which file it loaded, to show that the request went on with the
    // downloaded model.
    QMetaObject::invokeMethod(transcriber(), "lastModelPath", Q_RETURN_ARG(QString, loadedModel));
    QCOMPARE(loadedModel, model.fileName());
}

// Messages are compared by their beginning, which leaves room for details after it. Only "stall"
// has a short timeout, 1500 ms; the others have 60000, above WaitMs, so they must fail for their
// own reason.
void TestModelDownload::failuresLeaveNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("message"); // the start of the message
    const QString wrong = QStringLiteral("sha256:") + QString(64, QLatin1Char('0'));
    QTest::newRow("not found") << "missing" << QString() << 60000 << "模型下载失败: ";
    QTest::newRow("truncated") << "truncated" << QString() << 60000 << "模型下载失败: ";
    QTest::newRow("html page with 200") << "html" << QString() << 60000
                                        << "模型下载失败: 下载的内容不是 Whisper 模型文件";
    QTest::newRow("digest mismatch") << "ok" << wrong << 60000 << "模型下载失败: 模型文件校验失败";
    QTest::newRow("stall") << "stall" << QString() << 1500 << "模型下载失败: 下载超时，长时间未收到数据";
    QTest::newRow("failed write") << "ok" << QString() << 60000 << "模型下载失败: 写入临时下载文件失败";
    QTest::newRow("folder cannot be created") << "ok" << QString() << 60000 << "无法创建模型存储目录: ";
    QTest::newRow("plain http refused") << "http://127.0.0.1:9/" << QString() << 60000
                                        << "模型下载失败: 下载地址不是 HTTPS 地址";
}

void TestModelDownload::failuresLeaveNothing()
{
    QFETCH(QString, mode);
    QFETCH(QString, digest);
    QFETCH(int, timeoutMs);
    QFETCH(QString, message);
    setSource(mode, digest, timeoutMs);
    // Two rows need the file system prepared and are told apart by their name.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("failed write")) {
        // Every write into the temporary file fails: it is a link to a full device.
        QDir().mkpath(m_models);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_models + QLatin1Char('/') + ModelName + ".downloading"));
    } else if (tag == QLatin1String("folder cannot be created")) {
        // The parent has to exist for the blocking file to be created in it. A folder cannot be
        // made below a regular file, so the generator's attempt fails whatever the user's rights
        // are.
        QDir().mkpath(QFileInfo(m_models).absolutePath());
        QFile blocker(QFileInfo(m_models).absolutePath() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m_models = blocker.fileName() + QStringLiteral("/models");
    }
    SubtitleGenerator generator(m_project->metadata.get());
    QSignalSpy failed(&generator, &SubtitleGenerator::subtitleGenerationFailed);
    CallbackLog log;
    request(generator, log);
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    // Each failure, the uncreatable folder included, comes after the download state (3) and goes
    // straight to failed (7) without loading a model.
    QCOMPARE(log.states(), (QList<int>{2, 3, 7}));
    QCOMPARE(log.failures().size(), 1);
    QVERIFY2(log.failures().first().startsWith(message), qPrintable(log.failures().first()));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(generator.subtitleState(), SubtitleGenerator::SubtitleState_Failed);
    // Covers the partial download and, in the "failed write" row, the link that stood in its
    // place.
    QCOMPARE(modelFolderFiles(), QStringList());
}

// Cancelling a download is silent: the state returns to idle at once and neither the failure
// callback nor the signal follows.
void TestModelDownload::cancelLeavesNothingAndReportsNothing()
{
    setSource(QStringLiteral("slow"), QString());
    SubtitleGenerator generator(m_project->metadata.get());
    QSignalSpy progress(&generator, &SubtitleGenerator::modelDownloadProgress);
    QSignalSpy failed(&generator, &SubtitleGenerator::subtitleGenerationFailed);
    CallbackLog log;
    request(generator, log);
    // Waits for received bytes, not just for a first report, so the transfer is really under way
    // when it is cancelled.
    QTRY_VERIFY_WITH_TIMEOUT(progress.size() > 0 && progress.last().at(0).toLongLong() > 0, WaitMs);
    QVERIFY(QFileInfo::exists(m_models + QLatin1Char('/') + ModelName + ".downloading"));
    // Created just before the cancel, so that it counts only the one change to idle and not those
    // of the start.
    QSignalSpy states(&generator, &SubtitleGenerator::subtitleStateChanged);
    generator.cancelSubtitleGeneration();
    QCOMPARE(generator.subtitleState(), SubtitleGenerator::SubtitleState_Idle);
    QCOMPARE(states.size(), 1);
    const int entries = log.entries().size();
    // No event loop runs between the cancel and this check, so the partial file must be removed
    // inside the call.
    QCOMPARE(modelFolderFiles(), QStringList());

    // The cancelled request is over: a new one runs, and nothing of the stopped transfer
    // reaches the old callbacks meanwhile.
    setSource(QStringLiteral("ok"), QString());
    // A separate log, so that anything arriving late from the first request would show as a new
    // entry in the old one.
    CallbackLog next;
    request(generator, next);
    QTRY_VERIFY_WITH_TIMEOUT(next.ended(), WaitMs);
    QCOMPARE(next.states(), (QList<int>{2, 3, 4, 5, 6}));
    // Compared after the second request has run its event loop to the end, which gave stray events
    // of the first time to arrive.
    QCOMPARE(log.entries().size(), entries);
    QCOMPARE(log.failures(), QStringList());
    QCOMPARE(failed.size(), 0);
    QCOMPARE(modelFolderFiles(), QStringList{ModelName});
}

QTEST_GUILESS_MAIN(TestModelDownload)
#include "tst_model_download.moc"
