// The capture ticks: their grid of exact periods, late ticks, ticks that go on while the thread
// that started them is blocked, and the real-time priority they ask for.
#include "platform/linux/TickThread.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <pthread.h>
#include <sched.h>

class TestTickThread : public QObject
{
    Q_OBJECT

private slots:
    void nextDue_data()
    {
        QTest::addColumn<double>("lateMs");
        QTest::addColumn<double>("nextGridMs");
        QTest::addColumn<double>("dueMs");
        // Times from the grid time the tick was due at; the period is 100 / 3 ms.
        QTest::newRow("on time") << 0.0 << 100.0 / 3 << 100.0 / 3;
        QTest::newRow("under a millisecond late") << 0.5 << 100.0 / 3 << 100.0 / 3;
        // The next tick keeps a period less a millisecond away, catching up a millisecond.
        QTest::newRow("5 ms late") << 5.0 << 100.0 / 3 << 5 + 100.0 / 3 - 1;
        // Later than a whole period: the tick that ran was the late frame; the grid time it
        // overran is given up, not caught up with a burst.
        QTest::newRow("40 ms late") << 40.0 << 200.0 / 3 << 40 + 100.0 / 3 - 1;
        QTest::newRow("three periods late") << 102.0 << 400.0 / 3 << 102 + 100.0 / 3 - 1;
    }

    void nextDue()
    {
        QFETCH(double, lateMs);
        QFETCH(double, nextGridMs);
        QFETCH(double, dueMs);
        constexpr qint64 kPeriod = 1000000000LL / 30;
        const qint64 grid = 5000000000LL;
        qint64 nextGrid = 0;
        const qint64 due = TickThread::nextDue(grid, kPeriod, grid + qint64(lateMs * 1e6), &nextGrid);
        QVERIFY2(qAbs(nextGrid - grid - qint64(nextGridMs * 1e6)) <= 1, qPrintable(QString::number(nextGrid - grid)));
        QVERIFY2(qAbs(due - grid - qint64(dueMs * 1e6)) <= 1, qPrintable(QString::number(due - grid)));
    }

    // Ticks do not wait for the thread that started them.
    void ticksWhileOwnerBlocks()
    {
        std::atomic<int> ticks{0};
        std::atomic<qint64> last{0};
        std::atomic<bool> backwards{false};
        TickThread thread;
        thread.start(10000000, [&](qint64 now) {
            backwards = backwards || now <= last.load();
            last = now;
            ++ticks;
        });
        QVERIFY(thread.isRunning());
        // The owner is blocked, as a busy GUI thread would be: no event loop runs here until the
        // ticks have come, however late a busy machine lets them come.
        QElapsedTimer blocked;
        blocked.start();
        while (ticks.load() < 15 && blocked.elapsed() < 30000)
            QThread::msleep(1);
        const qint64 blockedMs = blocked.elapsed();
        const int during = ticks.load();
        thread.stop();
        QVERIFY(!thread.isRunning());
        QVERIFY2(during >= 15, qPrintable(QString::number(during)));
        // Never faster than the period.
        QVERIFY2(during <= blockedMs / 10 + 2, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(during).arg(blockedMs)));
        QVERIFY(!backwards.load());
    }

    // The ticks run at the real-time priority only where it was asked for, and isRealtime()
    // says whether the system granted it (it does for a privileged process, not for others).
    void realtimeOnlyWhereAsked_data()
    {
        QTest::addColumn<bool>("preferred");
        QTest::newRow("asked") << true;
        QTest::newRow("not asked") << false;
    }

    void realtimeOnlyWhereAsked()
    {
        QFETCH(bool, preferred);
        std::atomic<int> policy{-1};
        TickThread thread;
        thread.setRealtimePreferred(preferred);
        thread.start(5000000, [&](qint64) {
            sched_param param{};
            int seen = -1;
            if (pthread_getschedparam(pthread_self(), &seen, &param) == 0)
                policy = seen;
        });
        QTRY_VERIFY(policy.load() != -1);
        const bool realtime = thread.isRealtime();
        thread.stop();
        QCOMPARE(policy.load() == SCHED_FIFO, realtime);
        if (!preferred)
            QVERIFY(!realtime);
        // The thread that started the ticks keeps its own priority.
        int own = -1;
        sched_param param{};
        QCOMPARE(pthread_getschedparam(pthread_self(), &own, &param), 0);
        QCOMPARE(own, SCHED_OTHER);
    }
};

QTEST_GUILESS_MAIN(TestTickThread)
#include "tst_tick_thread.moc"
