// Our own windows carrying ExcludeFromCapture never show in screen frames: a red window over
// the bare root window of this server, which has no picture to read beneath it, shows black in
// the frames of every screen back-end. Run with "--no-exclude-from-capture", the same window
// shows red. The switch is read from the process arguments, so this program is
// run twice, once with it.
#include "CaptureTestSupport.h"
#include "ExcludedWindowSupport.h"

#include "screen/CaptureExclusionRegistry.h"
#include "screen/ExcludeFromCapture.h"
#include "screen/X11ImageCapture.h"
#include "screen/X11ShmCapture.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <memory>

namespace {
const QColor kRed(255, 0, 0);

// Red and black pixels inside a root-window rectangle of a frame that shows the whole screen.
QPair<int, int> redAndBlack(const CpuFrameData *frame, const QRect &rootRect)
{
    int red = 0;
    int black = 0;
    for (int y = rootRect.top() + 2; y < rootRect.bottom() - 1; y += 7) {
        for (int x = rootRect.left() + 2; x < rootRect.right() - 1; x += 7) {
            const QColor c = pixelAt(frame, x, y);
            red += c == kRed;
            black += c == QColor(0, 0, 0);
        }
    }
    return {red, black};
}
} // namespace

class TestCaptureExclusion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void redWindowHidden_data();
    void redWindowHidden();
    void toggling();
    void forgottenWithItsWindow();

private:
    std::unique_ptr<QQuickView> m_view;
    ExcludeFromCapture *m_element = nullptr;
};

void TestCaptureExclusion::init()
{
    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    m_view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setGeometry(300, 200, 240, 160);
    m_element = fillWithExcludedRectangle(*m_view, Qt::red);
    QVERIFY(m_element);
    QVERIFY(m_element->isExclusionEnabled());
    // Nothing is applied before the window is on screen, however long that takes.
    QTest::qWait(300);
    QVERIFY(!CaptureExclusionRegistry::instance().isRegistered(m_view.get()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    if (!CaptureExclusionRegistry::switchedOff())
        QTRY_VERIFY_WITH_TIMEOUT(CaptureExclusionRegistry::instance().isRegistered(m_view.get()), 3000);
    else
        QTest::qWait(400);
    settle();
}

void TestCaptureExclusion::cleanup()
{
    m_view.reset();
    m_element = nullptr;
}

void TestCaptureExclusion::redWindowHidden_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("shm") << QStringLiteral("shm");
    QTest::newRow("image") << QStringLiteral("image");
}

void TestCaptureExclusion::redWindowHidden()
{
    QFETCH(QString, backend);
    std::unique_ptr<X11CaptureBase> capture;
    if (backend == QLatin1String("shm"))
        capture = std::make_unique<X11ShmCapture>();
    else
        capture = std::make_unique<X11ImageCapture>();
    FrameCollector frames(capture.get());
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));
    QVERIFY(frames.waitFor(1));
    const QRect win = windowRootRect(m_view->winId());
    const auto [red, black] = redAndBlack(frames.latest(), win);
    if (CaptureExclusionRegistry::switchedOff()) {
        QVERIFY(!CaptureExclusionRegistry::instance().isRegistered(m_view.get()));
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
    } else {
        QCOMPARE(red, 0);
        QVERIFY(black > 100);
    }
}

void TestCaptureExclusion::toggling()
{
    QSignalSpy changed(m_element, &ExcludeFromCapture::enabledChanged);
    X11ImageCapture capture;
    capture.setCaptureFps(30);
    FrameCollector frames(&capture);
    QVERIFY(capture.startScreen(0, QRect(), QStringLiteral("x")));
    const QRect win = windowRootRect(m_view->winId());

    m_element->setProperty("enabled", false);
    QCOMPARE(changed.count(), 1);
    m_element->setProperty("enabled", false);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!CaptureExclusionRegistry::instance().isRegistered(m_view.get()));
    QVERIFY(frames.waitFor(2));
    QVERIFY(redAndBlack(frames.latest(), win).first > 100);

    m_element->setProperty("enabled", true);
    QCOMPARE(changed.count(), 2);
    // Applied at once, not after the window-arrival delay.
    QCOMPARE(CaptureExclusionRegistry::instance().isRegistered(m_view.get()), !CaptureExclusionRegistry::switchedOff());
    QVERIFY(frames.waitFor(2));
    if (CaptureExclusionRegistry::switchedOff())
        QVERIFY(redAndBlack(frames.latest(), win).first > 100);
    else
        QCOMPARE(redAndBlack(frames.latest(), win).first, 0);
}

void TestCaptureExclusion::forgottenWithItsWindow()
{
    const bool registered = !CaptureExclusionRegistry::instance().windowIds().isEmpty();
    QCOMPARE(registered, !CaptureExclusionRegistry::switchedOff());
    m_view.reset();
    QVERIFY(CaptureExclusionRegistry::instance().windowIds().isEmpty());
}

int main(int argc, char *argv[])
{
    // The application sees the switch; Qt Test must not (it would refuse an unknown option).
    QGuiApplication app(argc, argv);
    QStringList testArguments = app.arguments();
    testArguments.removeAll(QStringLiteral("--no-exclude-from-capture"));
    TestCaptureExclusion test;
    return QTest::qExec(&test, testArguments);
}

#include "tst_capture_exclusion.moc"
