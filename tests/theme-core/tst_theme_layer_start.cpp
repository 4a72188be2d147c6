// The theme's shadows (NaroTheme.layerEnable) start from the compositing manager's state: the
// first windows a program builds are built for it, with no shadow made only to be dropped when
// no manager runs. Run without a manager and, as a second test, with one.
#include "platform/CompositingManagerWatch.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

class TestThemeLayerStart : public QObject
{
    Q_OBJECT

private slots:
    void firstReadMatchesTheCompositingManager()
    {
        CompositingManagerWatch watch;
        QVERIFY(watch.isWatching());

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport VelRecorderUtilsUI\n"
                          "QtObject { property bool atStart; Component.onCompleted: atStart = NaroTheme.layerEnable }",
                          QUrl());
        // Created without handling any event: what the first windows of a program see.
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY2(reader, qPrintable(component.errorString()));
        QCOMPARE(reader->property("atStart").toBool(), watch.isActive());
    }
};

QTEST_MAIN(TestThemeLayerStart)
#include "tst_theme_layer_start.moc"
