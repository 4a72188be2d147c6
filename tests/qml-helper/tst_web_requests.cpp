// The editor's web-request helper (NetworkManager.qml): its signature against an independent
// computation at a fixed time, and how replies of a local HTTPS server reach the callbacks.
#include "HelperHttpsServer.h"
#include "NaroSettings.h"

#include <QCryptographicHash>
#include <QJSValue>
#include <QMessageAuthenticationCode>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {
QString hmacHex(const QByteArray &key, const QByteArray &data)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha1).toHex());
}

QString sha1Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Receives the callbacks of basePost.
class Outcome : public QObject
{
    Q_OBJECT
public:
    QVariant data;
    QString error;
    int calls = 0;
public slots:
    void success(const QVariant &value) { data = value; ++calls; }
    void failure(const QString &text) { error = text; ++calls; }
};
} // namespace

class TestWebRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signature_data();
    void signature();
    void replies_data();
    void replies();

private:
    QObject *funcItem() const { return m_manager->findChild<QObject *>(QStringLiteral("funcItem")); }

    HelperHttpsServer m_server;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_manager;
    static constexpr qint64 kStart = 1700000000;
    const QString m_secret = QStringLiteral("Ab3dEf6hIj9kLm2n");
    const QString m_token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ0ZXN0In0.c2lnbmF0dXJl");
};

void TestWebRequests::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    NaroSettings *settings = NaroSettings::instance();
    settings->setValue(QStringLiteral("WebService/baseUrl"), m_server.url(QStringLiteral("/api")));
    settings->setValue(QStringLiteral("WebService/secret"), m_secret);
    settings->setValue(QStringLiteral("WebService/baseToken"), m_token);

    m_engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    m_engine.rootContext()->setContextProperty(QStringLiteral("gNaroSettings"), settings);
    QQmlComponent component(&m_engine, QUrl::fromLocalFile(QStringLiteral(EDITOR_QML_DIR "/NetworkManager.qml")));
    m_manager.reset(component.create());
    QVERIFY2(m_manager, qPrintable(component.errorString()));
    QObject *vars = m_manager->findChild<QObject *>(QStringLiteral("varItem"));
    QVERIFY(vars && funcItem());
    QCOMPARE(vars->property("baseUrl").toString(), m_server.url(QStringLiteral("/api")));
    vars->setProperty("currentSeconds", QVariant::fromValue(m_engine.evaluate(QStringLiteral("(function() { return %1 })").arg(kStart))));
}

void TestWebRequests::signature_data()
{
    QTest::addColumn<QVariantMap>("form");
    QTest::addColumn<QString>("requestUrl");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("keyList");
    QTest::addColumn<QString>("keyValueList");
    QTest::newRow("empty form") << QVariantMap() << "/v1/ping" << "/v1/ping" << "" << "";
    QTest::newRow("keys sorted") << QVariantMap{{"b", 2}, {"a", "x"}} << "/v1/x" << "/v1/x" << "a;b" << "a=x&b=2";
    QTest::newRow("space and letters encoded")
        << QVariantMap{{"name", "été 录"}, {"q", "a&b=c!*'()"}} << "/v1/x" << "/v1/x" << "name;q"
        << "name=%C3%A9t%C3%A9%20%E5%BD%95&q=a%26b%3Dc!*'()";
    QTest::newRow("full address: path only")
        << QVariantMap{{"k", 1}} << "https://api.example.org/v1/deep/path" << "/v1/deep/path" << "k" << "k=1";
}

void TestWebRequests::signature()
{
    QFETCH(QVariantMap, form);
    QFETCH(QString, requestUrl);
    QFETCH(QString, path);
    QFETCH(QString, keyList);
    QFETCH(QString, keyValueList);
    QVariant result;
    QVERIFY(QMetaObject::invokeMethod(funcItem(), "getSignature", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, form), Q_ARG(QVariant, requestUrl),
                                      Q_ARG(QVariant, QStringLiteral("POST"))));
    const QVariantMap headers = result.toMap();

    // The same steps, computed here without the helper.
    const QString keyTime = QStringLiteral("%1;%2").arg(kStart).arg(kStart + 3600);
    const QString signKey = hmacHex(m_secret.toUtf8(), keyTime.toUtf8());
    const QString requestText = QStringLiteral("post\n%1\n%2\n%3\n").arg(path, keyList, keyValueList);
    const QString toSign = QStringLiteral("sha1\n%1\n%2\n").arg(keyTime, sha1Hex(requestText.toUtf8()));
    QCOMPARE(headers.value(QStringLiteral("Al-Keytime")).toString(), keyTime);
    QCOMPARE(headers.value(QStringLiteral("Al-Formdata-Key")).toString(), keyList);
    QCOMPARE(headers.value(QStringLiteral("Al-Formdata-Key-Value")).toString(), keyValueList);
    QCOMPARE(headers.value(QStringLiteral("Al-Sign")).toString(), hmacHex(signKey.toUtf8(), toSign.toUtf8()));
}

void TestWebRequests::replies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("error");
    QTest::newRow("success") << "/ok.json" << QByteArray(R"({"code":200,"data":{"n":3}})")
                             << QVariant(QVariantMap{{"n", 3}}) << "";
    QTest::newRow("api error") << "/refused.json" << QByteArray(R"({"code":401,"msg":"expired"})") << QVariant()
                               << "API错误: 401 - expired";
    QTest::newRow("no json") << "/text.json" << QByteArray("<html>") << QVariant() << "JSON解析错误: ";
    QTest::newRow("http error") << "/status/503" << QByteArray() << QVariant() << "HTTP错误: 503 - ";
}

void TestWebRequests::replies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, reply);
    QFETCH(QVariant, data);
    QFETCH(QString, error);
    if (!reply.isEmpty())
        QVERIFY(m_server.serve(path.mid(1), reply));
    Outcome outcome;
    const QJSValue receiver = m_engine.newQObject(&outcome);
    QQmlEngine::setObjectOwnership(&outcome, QQmlEngine::CppOwnership);
    const QJSValue callbacks = m_engine.evaluate(QStringLiteral(
        "(function(r) { return [function(d) { r.success(d) }, function(e) { r.failure(e) }] })")).call({receiver});
    const int before = int(m_server.requests().size());
    const QVariantMap form{{"b", "été"}, {"a", 1}};
    QVERIFY(QMetaObject::invokeMethod(funcItem(), "basePost", Q_ARG(QVariant, path), Q_ARG(QVariant, form),
                                      Q_ARG(QVariant, QVariant::fromValue(callbacks.property(0))),
                                      Q_ARG(QVariant, QVariant::fromValue(callbacks.property(1)))));
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 30000);
    if (error.isEmpty()) {
        QCOMPARE(outcome.data.toMap(), data.toMap());
    } else {
        QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
    }

    // What went out: the signed headers, the token as it is, the body as JSON with the text unencoded.
    const QList<QJsonObject> requests = m_server.requests();
    QCOMPARE(requests.size(), before + 1);
    const QJsonObject sent = requests.last();
    QCOMPARE(sent.value(QStringLiteral("path")).toString(), QStringLiteral("/api") + path);
    const QJsonObject headers = sent.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("Authorization")).toString(), m_token);
    QCOMPARE(headers.value(QStringLiteral("Al-Formdata-Key")).toString(), QStringLiteral("a;b"));
    QCOMPARE(headers.value(QStringLiteral("Al-Keytime")).toString(), QStringLiteral("%1;%2").arg(kStart).arg(kStart + 3600));
    QCOMPARE(QJsonDocument::fromJson(sent.value(QStringLiteral("body")).toString().toUtf8()).object().value(QStringLiteral("b")).toString(),
             QStringLiteral("été"));
}

QTEST_MAIN(TestWebRequests)
#include "tst_web_requests.moc"
