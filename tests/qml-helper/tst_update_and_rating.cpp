// The update check and the rating form against a local HTTPS server with a CA made at test time.
#include "HelperHttpsServer.h"
#include "QmlHelper.h"
#include "NaroSettings.h"
#include "helper/UpdateCheck.h"
#include "helper/UserRate.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QThreadPool>
#include <QtTest>

class TestUpdateAndRating : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versions_data();
    void versions();
    void descriptions_data();
    void descriptions();
    void quickChecksShareOneRequest();
    void twoHelpersEachGetTheirResult();
    void serverDownGivesError();
    void feedbackCut_data();
    void feedbackCut();
    void ratingFormArrivesIntact();

private:
    QList<QJsonObject> requests() const { return m_server.requests(); }
    QString url(const QString &path) const { return m_server.url(path); }

    HelperHttpsServer m_server;
    QTemporaryDir m_dir;
};

void TestUpdateAndRating::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    QVERIFY(m_dir.isValid());
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_server.serve(QStringLiteral("recorderwindows.ini"),
                           "[product]\nversion=2.1.0\nimportant=false\nlinkurl_English=https://example.org/get\n"
                           "[describe]\nEnglish=\"Faster export, fewer crashes\"\n"));

    NaroSettings::instance()->setValue(UpdateCheck::kDownloadPageKey, QStringLiteral("https://example.org/product/orvane"));
}

void TestUpdateAndRating::versions_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");
    QTest::addColumn<int>("order");
    QTest::newRow("patch newer") << "2.0.1" << "2.0.0" << 1;
    QTest::newRow("equal") << "2.0.0" << "2.0.0" << 0;
    QTest::newRow("shorter is older") << "2.0" << "2.0.0" << -1;
    QTest::newRow("longer is newer") << "2.0.0.1" << "2.0.0" << 1;
    QTest::newRow("numeric not textual") << "10.0" << "9.9.9" << 1;
    QTest::newRow("suffix ignored") << "2.1.0-beta" << "2.1.0" << 0;
    QTest::newRow("empty") << "" << "2.0.0" << -1;
    QTest::newRow("no digit first") << "v3.0" << "2.0.0" << -1;
    QTest::newRow("trailing dot") << "2.1." << "2.1" << 0;
}

void TestUpdateAndRating::versions()
{
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QFETCH(int, order);
    QCOMPARE(UpdateCheck::compareVersions(remote, local), order);
    QCOMPARE(UpdateCheck::compareVersions(local, remote), -order);
}

void TestUpdateAndRating::descriptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("oem");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("important");
    const QString page = QStringLiteral("https://example.org/product/orvane");
    QTest::newRow("newer, OEM link")
        << QByteArray("[product]\nversion=2.0.1\nlinkurl_GermanAcme=https://acme.example/de\n"
                      "linkurl_German=https://example.org/de\n[describe]\nGerman=Neu\n")
        << "German" << "Acme" << "2.0.1" << "Neu" << "https://acme.example/de" << true;
    QTest::newRow("no OEM: language only, not important")
        << QByteArray("[product]\nversion=3\nimportant=false\nlinkurl_German=https://example.org/de\n")
        << "German" << "" << "3" << "" << "https://example.org/de" << false;
    QTest::newRow("missing link: download page")
        << QByteArray("[product]\nversion=2.1\n[describe]\nChineseSimp=新版本\n") << "ChineseSimp" << ""
        << "2.1" << "新版本" << page << true;
    QTest::newRow("file link refused")
        << QByteArray("[product]\nversion=2.1\nlinkurl_English=file:///usr/bin/xterm\n") << "English" << ""
        << "2.1" << "" << page << true;
    QTest::newRow("program link refused")
        << QByteArray("[product]\nversion=2.1\nlinkurl_English=\"javascript:alert(1)\"\n") << "English" << ""
        << "2.1" << "" << page << true;
    QTest::newRow("same version: nothing")
        << QByteArray("[product]\nversion=2.0.0\nlinkurl_English=https://example.org/x\n[describe]\nEnglish=x\n")
        << "English" << "" << "" << "" << "" << false;
    QTest::newRow("no version: nothing") << QByteArray("[describe]\nEnglish=x\n") << "English" << "" << "" << "" << ""
                                         << false;
}

void TestUpdateAndRating::descriptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, language);
    QFETCH(QString, oem);
    const QString path = m_dir.filePath(QStringLiteral("description.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
    file.close();
    const UpdateCheck::Inputs inputs{QStringLiteral("2.0.0"), language, oem, QString(),
                                     QStringLiteral("https://example.org/product/orvane")};
    if (QTest::currentDataTag() == QByteArray("file link refused") || QTest::currentDataTag() == QByteArray("program link refused"))
        QTest::ignoreMessage(QtWarningMsg, "[QmlHelper] Update link is no web address, using the download page instead");
    const UpdateCheck::Outcome outcome = UpdateCheck::readDescription(path, inputs);
    QVERIFY(!outcome.failed);
    QTEST(outcome.newVersion, "version");
    QTEST(outcome.newContent, "content");
    QTEST(outcome.newUrl, "link");
    QTEST(outcome.important, "important");
}

void TestUpdateAndRating::quickChecksShareOneRequest()
{
    NaroSettings::instance()->setValue(UpdateCheck::kDescriptionUrlKey, url(QStringLiteral("/slow/1/recorderwindows.ini")));
    const int before = int(requests().size());
    QmlHelper helper;
    QSignalSpy results(&helper, &QmlHelper::checkUpdateResult);
    QSignalSpy failures(&helper, &QmlHelper::checkUpdateFailed);
    helper.checkUpdate();
    helper.checkUpdate();
    QVERIFY(results.wait(30000));
    QCOMPARE(results.size(), 1);
    QCOMPARE(failures.size(), 0);
    QCOMPARE(results.first(), QVariantList({QStringLiteral("2.1.0"), QStringLiteral("Faster export, fewer crashes"),
                                            QStringLiteral("https://example.org/get"), false}));
    QCOMPARE(requests().size() - before, 1);
    // The temporary file is gone.
    QDir temp(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    QCOMPARE(temp.entryList({QStringLiteral("jxvupdate*")}), QStringList());

    // A later check runs again.
    helper.checkUpdate();
    QVERIFY(results.wait(30000));
    QCOMPARE(requests().size() - before, 2);
}

void TestUpdateAndRating::twoHelpersEachGetTheirResult()
{
    NaroSettings::instance()->setValue(UpdateCheck::kDescriptionUrlKey, url(QStringLiteral("/slow/1/recorderwindows.ini")));
    QmlHelper first;
    QmlHelper second;
    QSignalSpy firstResults(&first, &QmlHelper::checkUpdateResult);
    QSignalSpy secondResults(&second, &QmlHelper::checkUpdateResult);
    first.checkUpdate();
    second.checkUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(firstResults.size() == 1 && secondResults.size() == 1, 30000);
    QCOMPARE(firstResults.first().first().toString(), QStringLiteral("2.1.0"));
    QCOMPARE(secondResults.first().first().toString(), QStringLiteral("2.1.0"));

    // A helper destroyed while its check runs is not signalled.
    auto *gone = new QmlHelper;
    gone->checkUpdate();
    delete gone;
    // Its check still runs on the global pool; it must end while the server is up, or the
    // application's exit waits for the downloader to give up on a server that is gone.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
}

void TestUpdateAndRating::serverDownGivesError()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    NaroSettings::instance()->setValue(UpdateCheck::kDescriptionUrlKey,
                                       QStringLiteral("https://127.0.0.1:%1/update/recorderwindows.ini").arg(port));
    QmlHelper helper;
    QSignalSpy results(&helper, &QmlHelper::checkUpdateResult);
    QSignalSpy failures(&helper, &QmlHelper::checkUpdateFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[QmlHelper\\] Update check failed: .+")));
    helper.checkUpdate();
    QVERIFY(failures.wait(30000));
    QVERIFY(!failures.first().first().toString().isEmpty());
    QCOMPARE(results.size(), 0);

    // Not found is a failure too.
    NaroSettings::instance()->setValue(UpdateCheck::kDescriptionUrlKey, url(QStringLiteral("/missing.ini")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[QmlHelper\\] Update check failed: .+")));
    helper.checkUpdate();
    QVERIFY(failures.wait(30000));
    QCOMPARE(results.size(), 0);
}

void TestUpdateAndRating::feedbackCut_data()
{
    QTest::addColumn<int>("textLength");
    QTest::addColumn<int>("mailLength");
    QTest::addColumn<int>("kept");       // characters of the comment kept
    QTest::addColumn<int>("totalLength");
    QTest::newRow("500 and a 10-character e-mail") << 500 << 10 << 487 << 499;
    QTest::newRow("no e-mail") << 500 << 0 << 497 << 497;
    QTest::newRow("short text") << 20 << 10 << 20 << 32;
    QTest::newRow("e-mail of 497") << 500 << 497 << 0 << 499;
    // Longer e-mails would leave the whole comment unbounded: both stay within the room.
    QTest::newRow("e-mail of 600") << 500 << 600 << 0 << 499;
}

void TestUpdateAndRating::feedbackCut()
{
    QFETCH(int, textLength);
    QFETCH(int, mailLength);
    QFETCH(int, kept);
    QFETCH(int, totalLength);
    const QString text(textLength, QLatin1Char('t'));
    const QString mail(mailLength, QLatin1Char('m'));
    const QString feedback = UserRate::feedback(text, mail);
    QCOMPARE(feedback.size(), totalLength);
    QCOMPARE(feedback.count(QLatin1Char('t')), kept);
    if (mailLength > 0)
        QVERIFY(feedback.endsWith(QLatin1Char(')')));
}

void TestUpdateAndRating::ratingFormArrivesIntact()
{
    const QString path = QStringLiteral("/product/index.php/");
    const QString query = QStringLiteral("a=statistics&p_type=m_halvex_user_rate&pid=vrxwin");
    NaroSettings::instance()->setValue(UserRate::kEndpointKey, url(path + QLatin1Char('?') + query));
    QmlHelper helper;
    const QString comment = QStringLiteral("Très bien & fast = good 录屏");
    helper.sendUserRate(0, comment, QStringLiteral("a@b.c"), QStringLiteral("UNKNOWN"));
    QTRY_VERIFY_WITH_TIMEOUT(!requests().isEmpty() && requests().last().value(QStringLiteral("method")) == QLatin1String("POST"),
                             30000);
    const QJsonObject post = requests().last();
    QCOMPARE(post.value(QStringLiteral("path")).toString(), path);
    QCOMPARE(post.value(QStringLiteral("query")).toString(), query);
    QCOMPARE(post.value(QStringLiteral("type")).toString(), QStringLiteral("application/x-www-form-urlencoded"));
    const QString body = post.value(QStringLiteral("body")).toString();
    QStringList names;
    QStringList values;
    for (const QString &pair : body.split(QLatin1Char('&'))) {
        names << QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toUtf8());
        values << QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8());
    }
    QCOMPARE(names, QStringList({"uid", "number", "rate", "feedback", "product"}));
    QCOMPARE(values, QStringList({"UNKNOWN", "2.0.0", "0", comment + QStringLiteral("(a@b.c)"), "halvex_orvane"}));

    // A plain-HTTP address is refused: the user's id and e-mail never go out in the clear.
    NaroSettings::instance()->setValue(UserRate::kEndpointKey, QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.port()));
    const int before = int(requests().size());
    QTest::ignoreMessage(QtWarningMsg, "[sendUserRate] failed, error: no HTTPS rating address is configured");
    helper.sendUserRate(5, comment, QString(), QStringLiteral("UNKNOWN"));
    QCOMPARE(requests().size(), before);
}

QTEST_MAIN(TestUpdateAndRating)
#include "tst_update_and_rating.moc"
