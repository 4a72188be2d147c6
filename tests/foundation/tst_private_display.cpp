// The window manager of a test's own X server manages the first window the test maps, however
// soon after the start it is mapped (a window lost then stays unmapped for good).
#include "../engine/TestWindows.h"

#include <QtTest>

class TestPrivateDisplay : public QObject
{
    Q_OBJECT

private slots:
    void firstWindowIsManaged()
    {
        TestWindows shell;
        QVERIFY(shell.ready());
        QVERIFY(shell.hasWindowManager());
        const xcb_window_t window = shell.create(TestWindows::Spec());
        QVERIFY2(shell.waitViewable(window, 15000), "the window manager never mapped the first window");
        // It lists the window a moment after mapping it.
        QTRY_VERIFY_WITH_TIMEOUT(listedByWindowManager(shell.ewmh(), window), 15000);
    }
};

QTEST_GUILESS_MAIN(TestPrivateDisplay)

#include "tst_private_display.moc"
