// Screen services on two monitors scaled 1.5: geometry per index, the device-pixel
// sizes of the screen report, and an item's point mapped to desktop coordinates there.
#include "QmlHelper.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

class TestScaledScreens : public QObject
{
    Q_OBJECT

private slots:
    void screensByIndex();
    void pointOnScaledScreen();
};

void TestScaledScreens::screensByIndex()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(1)->devicePixelRatio(), 1.5);
    QmlHelper helper;
    QCOMPARE(helper.getScreenAvailableGeometry(1), screens.at(1)->availableGeometry());
    QCOMPARE(helper.getScreenRefreshRate(1), screens.at(1)->refreshRate());
    const QVariantMap info = helper.getScreenInfo();
    QCOMPARE(info.value(QStringLiteral("Num")).toString(), QStringLiteral("2"));
    QCOMPARE(info.value(QStringLiteral("Screen1")).toString(), QStringLiteral("1200x1080"));
    QCOMPARE(info.value(QStringLiteral("Screen2")).toString(), QStringLiteral("720x600"));
}

void TestScaledScreens::pointOnScaledScreen()
{
    QScreen *scaled = QGuiApplication::screens().at(1);
    QQuickWindow window;
    window.setScreen(scaled);
    window.setFlag(Qt::FramelessWindowHint);
    window.setGeometry(QRect(scaled->geometry().topLeft() + QPoint(40, 30), QSize(200, 150)));
    QQuickItem item(window.contentItem());
    item.setPosition(QPointF(30, 40));
    item.setSize(QSizeF(50, 50));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.screen(), scaled);

    QmlHelper helper;
    const QPointF mapped = helper.mapToGlobalQt5(&item, 5, 6);
    QCOMPARE(mapped, QPointF(window.position()) + QPointF(35, 46));
    QCOMPARE(mapped, item.mapToGlobal(QPointF(5, 6)));
    QVERIFY2(scaled->geometry().contains(mapped.toPoint()), "the point lies on the scaled screen");
    QCOMPARE(helper.getWindowScreenAvailableGeometry(&window), scaled->availableGeometry());
}

QTEST_MAIN(TestScaledScreens)
#include "tst_scaled_screens.moc"
