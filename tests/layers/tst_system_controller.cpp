// The system controller on the test X server and its window manager: a dock (panel) window and
// a desktop window made by the test are hidden and restored through EWMH, a minimised window is
// brought to the front, and where nothing is found only the warnings come.
#include "recording/SystemController.h"
#include "../engine/TestWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>

namespace {
// The test's own X connection, standing for the desktop shell that owns panels and desktop.
class Shell
{
public:
    // Opens a second client on the display named by DISPLAY and takes the first screen of that
    // server. The EWMH reply call fills m_ewmh with the atoms that create() and the tests read, so
    // its result is kept in m_ready.
    Shell()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_ready = xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_connection, &m_ewmh), nullptr);
    }
    // A window already removed through destroy() is no longer in m_windows, so it is not destroyed
    // twice. The EWMH data is wiped only if the constructor managed to fill it.
    ~Shell()
    {
        for (xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
        if (m_ready)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_connection);
    }
    // Both parts count: the atoms are fetched once, while the connection can still break later.
    bool ready() const { return m_ready && !xcb_connection_has_error(m_connection); }
    xcb_ewmh_connection_t &ewmh() { return m_ewmh; }

    // Returns once the server has processed the requests, which does not mean that the window
    // manager has taken the window in. Callers therefore poll viewable() or listed() before they
    // rely on it.
    xcb_window_t create(xcb_atom_t type, const QRect &rect)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_screen->black_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        // Set before mapping, because a window manager reads the type when it starts to manage the
        // window; a dock mapped without it would be treated as a normal window.
        xcb_ewmh_set_wm_window_type(&m_ewmh, window, 1, &type);
        xcb_map_window(m_connection, window);
        sync();
        m_windows << window;
        return window;
    }
    void destroy(xcb_window_t window)
    {
        // The sync makes the destruction final before the return, so another client that looks up
        // this id afterwards finds no window.
        xcb_destroy_window(m_connection, window);
        sync();
        m_windows.removeAll(window);
    }
    // A round trip: the server has carried out every request sent before it.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    // Viewable means that the window and its ancestors are mapped. A destroyed window gives no
    // reply, which counts as not viewable, and freeing the null pointer is harmless.
    bool viewable(xcb_window_t window)
    {
        auto *attributes = xcb_get_window_attributes_reply(m_connection,
                                                           xcb_get_window_attributes(m_connection, window), nullptr);
        const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return result;
    }
    // Asks the window manager to iconify a window (ICCCM WM_CHANGE_STATE).
    void iconify(xcb_window_t window)
    {
        // 15 is the length of the atom name, and the 0 has the atom created if the server does not
        // know it yet.
        auto *atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 15, "WM_CHANGE_STATE"),
                                           nullptr);
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom->atom;
        event.data.data32[0] = 3; // IconicState
        std::free(atom);
        // ICCCM wants this message sent to the root window with these two masks, which is how it
        // reaches the window manager. Only a flush follows, so the window may still be viewable
        // when iconify() returns.
        xcb_send_event(m_connection, 0, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }
    bool listed(xcb_window_t window) { return listedByWindowManager(m_ewmh, window); }
    xcb_window_t activeWindow()
    {
        // Stays XCB_NONE when the property cannot be read.
        xcb_window_t active = XCB_NONE;
        xcb_ewmh_get_active_window_reply(&m_ewmh, xcb_ewmh_get_active_window(&m_ewmh, 0), &active, nullptr);
        return active;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_ewmh_connection_t m_ewmh {};
    bool m_ready = false;
    QList<xcb_window_t> m_windows;
};

// A strip 40 pixels high along the lower edge of the primary screen. QRect::bottom() is the last
// row inside the rectangle: for a screen of 1080 rows from 0 it is 1079, so the strip starts at
// 1040 and ends at 1079.
QRect bottomStrip()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(screen.x(), screen.bottom() - 39, screen.width(), 40);
}
} // namespace

// Qt Test runs the slots in the order of declaration. Each test that needs windows makes its own
// Shell, whose destructor removes them, so nothingToHide() starts without the dock and desktop of
// the tests before it.
class TestSystemController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void taskbarHiddenAndRestored();
    void destructorRestores();
    void nothingToHide();
    void desktopHiddenAndRestored();
    void bringWindowToFront();
};

void TestSystemController::initTestCase()
{
    // A failure here keeps Qt Test from running the other slots, so they can use the EWMH atoms
    // without checking ready() again.
    Shell shell;
    QVERIFY2(shell.ready(), "EWMH atoms of the test X server");
}

void TestSystemController::taskbarHiddenAndRestored()
{
    Shell shell;
    const xcb_window_t dock = shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_DOCK, bottomStrip());
    QTRY_VERIFY(shell.viewable(dock));

    SystemController controller;
    // The message has to be announced before the call, and the test fails if it never comes.
    QTest::ignoreMessage(QtWarningMsg, "无效的屏幕索引: 7");
    controller.hideTaskbar(7);
    QVERIFY(!controller.isTaskbarHidden());

    // The hidden state is checked right after hideTaskbar(), without a retry, so the dock must be
    // known to the window manager first.
    QTRY_VERIFY(shell.listed(dock));
    controller.hideTaskbar(0);
    QVERIFY(controller.isTaskbarHidden());
    QTRY_VERIFY(!shell.viewable(dock));
    QTRY_VERIFY(!shell.listed(dock));

    controller.showTaskbar();
    QVERIFY(!controller.isTaskbarHidden());
    QTRY_VERIFY(shell.viewable(dock));

    // A panel that is gone by the time of the restore is forgotten quietly.
    QTRY_VERIFY(shell.listed(dock));
    controller.hideTaskbar(0);
    QVERIFY(controller.isTaskbarHidden());
    // The owner destroys the dock while the controller still holds it as hidden; the restore must
    // clear the state all the same.
    shell.destroy(dock);
    controller.showTaskbar();
    QVERIFY(!controller.isTaskbarHidden());
}

void TestSystemController::destructorRestores()
{
    Shell shell;
    const xcb_window_t dock = shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_DOCK, bottomStrip());
    const xcb_window_t desktop =
        shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_DESKTOP, QGuiApplication::primaryScreen()->geometry());
    QTRY_VERIFY(shell.listed(dock) && shell.listed(desktop));
    {
        SystemController controller;
        controller.hideTaskbar(0);
        controller.hideDesktopIcons();
        QVERIFY(controller.isTaskbarHidden() && controller.isDesktopIconsHidden());
        // Withdrawn: the window manager has let go of both.
        QTRY_VERIFY(!shell.viewable(dock) && !shell.viewable(desktop));
        // Waiting until both are gone shows that the later return is the work of the destructor,
        // which runs at the end of this block.
        QTRY_VERIFY(!shell.listed(dock) && !shell.listed(desktop));
    }
    QTRY_VERIFY2(shell.viewable(dock) && shell.viewable(desktop),
                 qPrintable(QStringLiteral("dock %1/%2 desktop %3/%4")
                                .arg(shell.viewable(dock)).arg(shell.listed(dock))
                                .arg(shell.viewable(desktop)).arg(shell.listed(desktop))));
}

void TestSystemController::nothingToHide()
{
    SystemController controller;
    QTest::ignoreMessage(QtWarningMsg, "未找到屏幕 0 上的任务栏窗口");
    controller.hideTaskbar(0);
    QVERIFY(!controller.isTaskbarHidden());

    QTest::ignoreMessage(QtWarningMsg, "未找到桌面 SHELLDLL_DefView 窗口");
    controller.hideDesktopIcons();
    QVERIFY(!controller.isDesktopIconsHidden());
    // Nothing hidden: no log at all.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The pattern above matches any warning text and holds until the end of this test function, so
    // a warning from either call fails it.
    controller.showDesktopIcons();
    controller.showTaskbar();
}

void TestSystemController::desktopHiddenAndRestored()
{
    Shell shell;
    const xcb_window_t desktop =
        shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_DESKTOP, QGuiApplication::primaryScreen()->geometry());
    QTRY_VERIFY(shell.listed(desktop));

    SystemController controller;
    controller.hideDesktopIcons();
    QVERIFY(controller.isDesktopIconsHidden());
    QTRY_VERIFY(!shell.viewable(desktop));
    QTRY_VERIFY(!shell.listed(desktop));
    // A second hide changes nothing and only logs this debug message. The single
    // showDesktopIcons() below still brings the window back, so hides are not counted.
    QTest::ignoreMessage(QtDebugMsg, "桌面图标已经处于隐藏状态");
    controller.hideDesktopIcons();

    controller.showDesktopIcons();
    QVERIFY(!controller.isDesktopIconsHidden());
    QTRY_VERIFY(shell.viewable(desktop));
}

void TestSystemController::bringWindowToFront()
{
    SystemController controller;
    QTest::ignoreMessage(QtWarningMsg, "无效的窗口句柄");
    controller.bringWindowToFront(0);

    Shell shell;
    const xcb_window_t closed = shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_NORMAL, QRect(10, 10, 50, 50));
    // This id was valid once, unlike the 0 above, and gets a different warning.
    shell.destroy(closed);
    QTest::ignoreMessage(QtWarningMsg, "窗口句柄无效或窗口已关闭");
    controller.bringWindowToFront(qint64(closed));

    const xcb_window_t window = shell.create(shell.ewmh()._NET_WM_WINDOW_TYPE_NORMAL, QRect(100, 100, 200, 150));
    // Without this wait the check after iconify() could pass on a window that had not been shown
    // yet.
    QTRY_VERIFY(shell.viewable(window));
    shell.iconify(window);
    QTRY_VERIFY(!shell.viewable(window));

    controller.bringWindowToFront(qint64(window));
    QTRY_VERIFY(shell.viewable(window));
    // Being visible again is not enough: the window manager must also report the window as the
    // active one.
    QTRY_COMPARE(shell.activeWindow(), window);
}

QTEST_MAIN(TestSystemController)
#include "tst_system_controller.moc"
