#pragma once

// Top-level windows made by the test on its own X connection, standing for other programs'
// windows: each has a solid background the server paints itself, and whatever EWMH / ICCCM
// properties a case needs, set before it is mapped (as programs do).
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>

// Managed by the window manager: in its client list.
inline bool listedByWindowManager(xcb_ewmh_connection_t &ewmh, xcb_window_t window)
{
    xcb_ewmh_get_windows_reply_t clients;
    if (!xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &clients, nullptr))
        return false;
    bool found = false;
    for (uint32_t i = 0; i < clients.windows_len && !found; ++i)
        found = clients.windows[i] == window;
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return found;
}

class TestWindows
{
public:
    struct Spec
    {
        QRect rect {200, 200, 300, 200};
        QString title = QStringLiteral("test window");
        QString instance = QStringLiteral("testwin");
        QString windowClass = QStringLiteral("TestWin");
        QColor color = Qt::red;
        qint64 pid = -1;                  // -1: no _NET_WM_PID
        QList<xcb_atom_t> types;          // _NET_WM_WINDOW_TYPE
        QList<xcb_atom_t> states;         // _NET_WM_STATE at map time
        qint64 desktop = -1;              // -1: no _NET_WM_DESKTOP
        xcb_window_t transientFor = XCB_NONE;
        bool undecorated = false;         // _MOTIF_WM_HINTS without decorations
        QList<uint32_t> icon;             // _NET_WM_ICON items as written
        bool map = true;
    };

    TestWindows()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_ready = xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_connection, &m_ewmh), nullptr);
    }
    ~TestWindows()
    {
        for (xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        sync();
        if (m_ready)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_connection);
    }

    bool ready() const { return m_ready && !xcb_connection_has_error(m_connection); }
    xcb_ewmh_connection_t &ewmh() { return m_ewmh; }
    xcb_connection_t *connection() const { return m_connection; }

    xcb_window_t create(const Spec &spec)
    {
        xcb_connection_t *c = m_connection;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {pixel(spec.color)};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(spec.rect.x()),
                          int16_t(spec.rect.y()), uint16_t(spec.rect.width()), uint16_t(spec.rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const QByteArray title = spec.title.toUtf8();
        xcb_ewmh_set_wm_name(&m_ewmh, window, uint32_t(title.size()), title.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.constData());
        const QByteArray wmClass = spec.instance.toUtf8() + '\0' + spec.windowClass.toUtf8() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        // Where the window manager should put it: exactly where asked.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8; // USPosition | USSize | PPosition | PSize
        hints[1] = uint32_t(spec.rect.x());
        hints[2] = uint32_t(spec.rect.y());
        hints[3] = uint32_t(spec.rect.width());
        hints[4] = uint32_t(spec.rect.height());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        if (spec.pid >= 0)
            xcb_ewmh_set_wm_pid(&m_ewmh, window, uint32_t(spec.pid));
        if (!spec.types.isEmpty())
            xcb_ewmh_set_wm_window_type(&m_ewmh, window, uint32_t(spec.types.size()),
                                        const_cast<xcb_atom_t *>(spec.types.constData()));
        if (!spec.states.isEmpty())
            xcb_ewmh_set_wm_state(&m_ewmh, window, uint32_t(spec.states.size()),
                                  const_cast<xcb_atom_t *>(spec.states.constData()));
        if (spec.desktop >= 0)
            xcb_ewmh_set_wm_desktop(&m_ewmh, window, uint32_t(spec.desktop));
        if (spec.transientFor != XCB_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &spec.transientFor);
        if (spec.undecorated) {
            const uint32_t motif[5] = {2, 0, 0, 0, 0};
            const xcb_atom_t atom = intern("_MOTIF_WM_HINTS");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom, atom, 32, 5, motif);
        }
        if (!spec.icon.isEmpty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_ewmh._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                                uint32_t(spec.icon.size()), spec.icon.constData());
        if (spec.map)
            xcb_map_window(c, window);
        sync();
        m_windows << window;
        return window;
    }

    // Waits until the window is mapped where it can be seen (the window manager maps it).
    bool waitViewable(xcb_window_t window, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!viewable(window)) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    bool viewable(xcb_window_t window)
    {
        auto *attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return result;
    }

    bool hasWindowManager()
    {
        xcb_window_t check = XCB_NONE;
        return xcb_ewmh_get_supporting_wm_check_reply(&m_ewmh, xcb_ewmh_get_supporting_wm_check(&m_ewmh, m_screen->root),
                                                      &check, nullptr)
               && check != XCB_NONE;
    }

    // Ends every window made so far. Keeping one connection for a whole test run keeps window
    // ids from being reused, which the window manager can mistake for the old window.
    void destroyAll()
    {
        for (xcb_window_t window : std::as_const(m_windows))
            xcb_destroy_window(m_connection, window);
        sync();
        m_windows.clear();
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
        m_windows.removeAll(window);
    }

    xcb_atom_t intern(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // A round trip: the server has carried out every request sent before it.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // A square icon of one colour as _NET_WM_ICON items.
    static QList<uint32_t> squareIcon(uint32_t side, QRgb argb)
    {
        QList<uint32_t> items {side, side};
        for (uint32_t i = 0; i < side * side; ++i)
            items << argb;
        return items;
    }

private:
    uint32_t pixel(const QColor &color) const
    {
        return (uint32_t(color.red()) << 16) | (uint32_t(color.green()) << 8) | uint32_t(color.blue());
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_ewmh_connection_t m_ewmh {};
    bool m_ready = false;
    QList<xcb_window_t> m_windows;
};
