// The component library as the programs meet it: engines import the module through its plug-in,
// each engine gets its own helper, and the module's painted item draws its square.
#include "QmlHelper.h"

#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

class TestUtilsUiModule : public QObject
{
    Q_OBJECT

private slots:
    void twoEnginesShareThePluginNotTheHelper();
    void paintedItemDrawsRedSquare();

private:
    static QObject *create(QQmlEngine &engine, const QByteArray &qml);
};

QObject *TestUtilsUiModule::create(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("test.qml"))));
    QObject *object = component.create();
    if (!object)
        qWarning().noquote() << component.errorString();
    return object;
}

void TestUtilsUiModule::twoEnginesShareThePluginNotTheHelper()
{
    const QByteArray qml = "import QtQml\nimport VelRecorderUtilsUI\n"
                           "QtObject { property QtObject helper: QmlHelper\n"
                           "           property string digest: QmlHelper.md5(\"abc\") }";
    QQmlEngine first;
    QQmlEngine second;
    first.addImportPath(QStringLiteral(VELREC_QML_DIR));
    second.addImportPath(QStringLiteral(VELREC_QML_DIR));
    std::unique_ptr<QObject> a(create(first, qml));
    std::unique_ptr<QObject> a2(create(first, qml));
    std::unique_ptr<QObject> b(create(second, qml));
    QVERIFY(a && a2 && b);

    auto *helperA = qobject_cast<QmlHelper *>(a->property("helper").value<QObject *>());
    auto *helperB = qobject_cast<QmlHelper *>(b->property("helper").value<QObject *>());
    QVERIFY(helperA && helperB);
    QCOMPARE(a2->property("helper").value<QObject *>(), helperA);
    QVERIFY(helperA != helperB);
    QCOMPARE(a->property("digest").toString(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // The engines loaded the module's plug-in from the module folder: one object per process.
    const QString plugin = QStringLiteral(VELREC_QML_DIR "/VelRecorderUtilsUI/libVelRecorderUtilsUIplugin.so");
    QPluginLoader loader(plugin);
    QVERIFY(loader.isLoaded());
    QObject *instance = loader.instance();
    QVERIFY(instance);
    QCOMPARE(instance->metaObject()->className(), "VelRecorderUtilsUIPlugin");
    QCOMPARE(QPluginLoader(plugin).instance(), instance);
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QQmlEngineExtensionInterface"));
}

void TestUtilsUiModule::paintedItemDrawsRedSquare()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    std::unique_ptr<QObject> root(create(engine, "import QtQuick\nimport QtQuick.Window\nimport VelRecorderUtilsUI\n"
                                                 "Window { width: 160; height: 160; visible: true; color: \"white\"\n"
                                                 "    VelRecorderUtilsUI { x: 20; y: 20; width: 120; height: 120 } }"));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QImage image;
    QTRY_VERIFY((image = window->grabWindow()).pixelColor(70, 70) == QColor(255, 0, 0));
    image = image.scaled(160, 160);
    const QString outputDir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/" VELREC_TEST_OUTPUT_SUBDIR);
    QDir().mkpath(outputDir);
    image.save(outputDir + QStringLiteral("/painted-item.png"));

    // Filled from (0, 0) to (100, 100) of the item, with the 2 px pen's half outside.
    QCOMPARE(image.pixelColor(20, 20), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(119, 119), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(125, 125), QColor(255, 255, 255));
    QCOMPARE(image.pixelColor(130, 70), QColor(255, 255, 255));
    QCOMPARE(image.pixelColor(10, 10), QColor(255, 255, 255));
}

QTEST_MAIN(TestUtilsUiModule)
#include "tst_utilsui_module.moc"
