// The countdown window as the recorder makes it: the numbers it shows, when it reports, and
// that a cancel is final.
#include "RecorderScreensTest.h"

#include "screen/CaptureExclusionRegistry.h"

#include <QElapsedTimer>

using namespace RecorderScreens;

namespace {
const QString kCountdownUrl = QStringLiteral("qrc:/qml/Countdown/RecordStartCountdown.qml");
}

// Only the private slots run as tests. noteCount() is a public slot so that the QML signal can
// reach it by name without Qt Test running it as a case.
class TestCountdown : public QObject
{
    Q_OBJECT
public:
    explicit TestCountdown(const QString &) {}

private slots:
    void initTestCase()
    {
        QVERIFY(root());
        // The count that the tests below rely on: they expect 3 as the total and wait for 2 before
        // cancelling.
        NaroSettings::instance()->setRecordingCountdown(3);
    }

    void countsDownThenStarts()
    {
        // These locals are declared before the window, so they are destroyed after it and
        // noteCount() never writes to a dead one through it.
        QList<int> shown;
        qint64 zeroAtMs = -1;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QQuickWindow> countdown = createWindow(kCountdownUrl);
        QVERIFY(countdown);
        QCOMPARE(countdown->property("totalCountdown").toInt(), 3);
        // The first number is noted by hand, because the change signal is connected only
        // afterwards and reports just 2, 1 and 0.
        shown << countdown->property("currentCountdown").toInt();
        QQuickItem *content = item(countdown.get(), QStringLiteral("countdownContent"));
        QVERIFY(content && content->isVisible());
        connect(countdown.get(), SIGNAL(currentCountdownChanged()), this, SLOT(noteCount()));
        m_counts = &shown;
        m_countdown = countdown.get();
        m_zeroAt = &zeroAtMs;
        m_clock = &clock;
        QSignalSpy finished(countdown.get(), SIGNAL(countdownfinish(QVariant)));
        countdown->show();
        QVERIFY(finished.wait(15000));
        const qint64 at = clock.elapsed();
        // Switches noteCount() off before the locals it points to go out of scope.
        m_counts = nullptr;
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(shown, QList<int>({3, 2, 1, 0}));
        // Three whole seconds of numbers, then the overlay goes and the start follows it.
        QVERIFY2(at >= 3000, qPrintable(QString::number(at)));
        QVERIFY(!content->isVisible());
        // The last number and the report must be at least 40 ms apart: zero at 3010 ms and a
        // report at 3060 ms gives 50 and passes.
        QVERIFY2(at - zeroAtMs >= 40, qPrintable(QStringLiteral("%1 after the last number").arg(at - zeroAtMs)));
        // wait() returns false when nothing arrives, so this checks that there is no second report
        // within 300 ms.
        QVERIFY(!finished.wait(300));
    }

    void cancelDuringTwoIsFinal()
    {
        std::unique_ptr<QQuickWindow> countdown = createWindow(kCountdownUrl);
        QVERIFY(countdown);
        countdown->show();
        QSignalSpy finished(countdown.get(), SIGNAL(countdownfinish(QVariant)));
        // The count does not wait for the window to be on the screen: no waiting for that here.
        QTRY_COMPARE_WITH_TIMEOUT(countdown->property("currentCountdown").toInt(), 2, 5000);
        click(item(countdown.get(), QStringLiteral("cancelCountdownButton")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 1000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!item(countdown.get(), QStringLiteral("countdownContent"))->isVisible());
        // Past the moment the count would have run out: nothing more.
        QVERIFY(!finished.wait(2500));
        // About two seconds were left when the 2 appeared, so the 2.5 s wait above reaches past
        // the natural end of the count.
        QCOMPARE(finished.size(), 1);
    }

    void coversTheRectangleInBothPalettes()
    {
        std::unique_ptr<QQuickWindow> countdown = createWindow(kCountdownUrl);
        QVERIFY(countdown);
        countdown->show();
        // Functions declared in QML take their untyped arguments as QVariant, so the rectangle has
        // to be wrapped in one.
        QMetaObject::invokeMethod(countdown.get(), "showRecordRect", Q_ARG(QVariant, QRectF(300, 200, 800, 500)));
        QTRY_COMPARE(countdown->geometry(), QRect(300, 200, 800, 500));
        QVERIFY(CaptureExclusionRegistry::instance().isRegistered(countdown.get()));
        QQuickItem *number = item(countdown.get(), QStringLiteral("countdownNumber"));
        QVERIFY(number);
        // Theme 1 is the light palette and 0 the dark one, as the picture names show.
        for (int theme : {1, 0}) {
            setTheme(theme);
            // Taken while the number stands at its full size.
            QTRY_COMPARE_WITH_TIMEOUT(number->property("font").value<QFont>().pixelSize(), 100, 3000);
            saveShot(countdown.get(), theme ? QStringLiteral("countdown-light") : QStringLiteral("countdown-dark"));
        }
        // The theme belongs to the whole program, so it is put back to light for whatever runs
        // next.
        setTheme(1);
        QMetaObject::invokeMethod(countdown.get(), "cancel");
    }

public slots:
    void noteCount()
    {
        if (!m_counts)
            return;
        const int value = m_countdown->property("currentCountdown").toInt();
        *m_counts << value;
        // The time of the 0 is what the gap before the report is measured from.
        if (value == 0)
            *m_zeroAt = m_clock->elapsed();
    }

private:
    // m_counts guards the other three pointers: they may be used only while it is set.
    QList<int> *m_counts = nullptr;
    QQuickWindow *m_countdown = nullptr;
    qint64 *m_zeroAt = nullptr;
    QElapsedTimer *m_clock = nullptr;
};

int main(int argc, char *argv[])
{
    return RecorderScreens::run<TestCountdown>(argc, argv);
}

#include "tst_countdown.moc"
