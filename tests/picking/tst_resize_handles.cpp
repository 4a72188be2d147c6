// The resize handles on a real window: each handle's drag, the ratio correction, flipping past
// the opposite edge, report-only mode and the handles' appearing and hiding with the pointer.
#include "PickingScreensTest.h"

#include <QSignalSpy>

using namespace PickingTest;

// Drives the resize handles with synthetic mouse events and checks what happens to the target they
// adjust. initTestCase loads the QML fixture once and keeps pointers into it; the slots then share
// that one window, target and adjuster. QtTest runs drag once per row of drag_data, and drag puts
// the target's geometry, the ratio and the mode back before it presses, so no row builds on the
// rectangle left by the one before. The last slot checks only how the handles come and go.
class TestResizeHandles : public QObject
{
    Q_OBJECT

public:
    // QtTest calls this before the application object exists, which is why it is static; it has to
    // be public for QTEST_MAIN to reach it.
    static void initMain() { PickingTest::prepareRecorderGraphics(); }

private slots:
    void initTestCase();
    void drag_data();
    void drag();
    void handlesFollowThePointer();

private:
    QQmlApplicationEngine m_engine;
    // These three point into objects that m_engine created and owns, so nothing here deletes them.
    QQuickWindow *m_window = nullptr;
    QObject *m_target = nullptr;
    QQuickItem *m_adjust = nullptr;
};

void TestResizeHandles::initTestCase()
{
    // Import path, types and context property have to be in place before load(), which resolves
    // imports and evaluates bindings. A failed load leaves rootObjects() empty, value(0) then
    // gives null and the QVERIFY on m_window stops the test.
    m_engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    registerPickingTypes(m_engine);
    m_engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    m_engine.load(QUrl::fromLocalFile(QStringLiteral(VELREC_ADJUST_FIXTURE)));
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0));
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_target = m_window->property("target").value<QObject *>();
    m_adjust = item(m_window, "adjust");
    QVERIFY(m_target && m_adjust);
}

void TestResizeHandles::drag_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("reported");
    const QRectF start(100, 100, 1600, 900);
    // 1700 / (16 / 9) = 956.25 high; the vertical centre stays: 28.125 up.
    QTest::newRow("right strip at 16:9") << "handleRight" << 16.0 / 9 << false << QPoint(100, 0)
                                         << QRectF(100, 71.875, 1700, 956.25) << QRectF(100, 71.875, 1700, 956.25);
    // The drag alone would give 1700 x 950. Width decides, so the height becomes 1700 / (16 / 9) =
    // 956.25 and grows downwards from the fixed top.
    QTest::newRow("bottom-right corner at 16:9: top-left stays") << "handleBottomRight" << 16.0 / 9 << false
                                                                 << QPoint(100, 50) << QRectF(100, 100, 1700, 956.25)
                                                                 << QRectF(100, 100, 1700, 956.25);
    // Here height decides: 900 + 90 = 990, times 16 / 9 is 1760 wide. The extra 160 is split, so x
    // goes from 100 to 20.
    QTest::newRow("top strip at 16:9: horizontal centre stays") << "handleTop" << 16.0 / 9 << false << QPoint(0, -90)
                                                                << QRectF(20, 10, 1760, 990) << QRectF(20, 10, 1760, 990);
    QTest::newRow("top-left corner at 16:9: bottom-right stays") << "handleTopLeft" << 16.0 / 9 << false
                                                                 << QPoint(-160, 0) << QRectF(-60, 10, 1760, 990)
                                                                 << QRectF(-60, 10, 1760, 990);
    // The left edge lands at 100 + 1700 = 1800, beyond the right edge at 1700, so the result spans
    // 1700 to 1800.
    QTest::newRow("left strip past the right edge: flipped") << "handleLeft" << -1.0 << false << QPoint(1700, 0)
                                                             << QRectF(1700, 100, 100, 900) << QRectF(1700, 100, 100, 900);
    QTest::newRow("bottom strip without ratio") << "handleBottom" << -1.0 << false << QPoint(30, 40)
                                                << QRectF(100, 100, 1600, 940) << QRectF(100, 100, 1600, 940);
    // The target keeps its start rectangle, and the reported one is 1700 x 900: in this mode the
    // ratio is not applied.
    QTest::newRow("report only") << "handleRight" << 16.0 / 9 << true << QPoint(100, 0) << start
                                 << QRectF(100, 100, 1700, 900);
}

void TestResizeHandles::drag()
{
    QFETCH(QString, handle);
    QFETCH(qreal, ratio);
    QFETCH(bool, custom);
    QFETCH(QPoint, by);
    QFETCH(QRectF, target);
    QFETCH(QRectF, reported);
    for (const char *p : {"x", "y"})
        m_target->setProperty(p, 100);
    m_target->setProperty("width", 1600);
    m_target->setProperty("height", 900);
    m_adjust->setProperty("aspectRatio", ratio);
    m_adjust->setProperty("customAdjust", custom);

    // The handles appear only with the pointer over the area, so it has to be there before a
    // handle is looked up and pressed.
    QTest::mouseMove(m_window, QPoint(300, 200));
    QTRY_VERIFY(m_adjust->property("enableAdjust").toBool());
    QQuickItem *h = item(m_adjust, handle.toLatin1().constData());
    QVERIFY(h && h->isVisible());
    QSignalSpy started(m_adjust, SIGNAL(dragStarted()));
    QSignalSpy finished(m_adjust, SIGNAL(dragFinished()));
    QSignalSpy sized(m_adjust, SIGNAL(adjustSized(int,QRectF)));

    const QPoint from = centreOf(h);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    // An intermediate move makes this a drag in steps. adjustSized may therefore fire more than
    // once, so its last report is the one compared, while start and finish must come exactly once.
    QTest::mouseMove(m_window, from + by / 2);
    QTest::mouseMove(m_window, from + by);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + by);

    const QRectF now(m_target->property("x").toReal(), m_target->property("y").toReal(),
                     m_target->property("width").toReal(), m_target->property("height").toReal());
    QCOMPARE(now, target);
    QVERIFY(sized.count() >= 1);
    QCOMPARE(sized.last().at(1).toRectF(), reported);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void TestResizeHandles::handlesFollowThePointer()
{
    QTest::mouseMove(m_window, QPoint(300, 200));
    QTRY_VERIFY(m_adjust->property("enableAdjust").toBool());
    QTest::mouseMove(m_window, QPoint(580, 380));
    // Still there right after leaving; gone half a second later.
    QVERIFY(m_adjust->property("enableAdjust").toBool());
    // Polls up to QtTest's default timeout, so the delay itself is not measured, only that the
    // handles outlast the move and then go.
    QTRY_VERIFY(!m_adjust->property("enableAdjust").toBool());
    QVERIFY(!item(m_adjust, "handleRight")->isVisible());
}

QTEST_MAIN(TestResizeHandles)
#include "tst_resize_handles.moc"
