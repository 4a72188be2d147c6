/*
 * Finds, hides, shows and raises other programs' windows over an X connection of its own. Lookups
 * list the top-level windows and test their EWMH type; changes are queued as requests and then
 * pushed through by sync(). Whether the EWMH atoms are there is settled once in the constructor,
 * and m_ewmhReady guards their use. Without them the dock and desktop lookups find nothing, while
 * hiding, showing, raising and the minimized test still work with core X requests.
 */
#include "platform/x11/X11DesktopWindows.h"

#include "platform/x11/X11Connection.h"

#include <QDebug>

#include <cstdlib>

namespace {
constexpr uint32_t kIconicState = 3; // ICCCM WM_STATE

// XCB hands out replies allocated with malloc and leaves freeing them to the caller; this does it
// on each return path, and a null reply is simply not freed.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}
} // namespace

std::unique_ptr<X11DesktopWindows> X11DesktopWindows::open()
{
    QString error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
    if (!connection) {
        qWarning().noquote() << "[System] 无法连接 X 服务器:" << error;
        return nullptr;
    }
    return std::unique_ptr<X11DesktopWindows>(new X11DesktopWindows(std::move(connection)));
}

X11DesktopWindows::X11DesktopWindows(std::unique_ptr<X11Connection> connection)
    : m_connection(std::move(connection))
{
    // The first call sends the atom requests, the second collects the answers and releases the
    // cookies. m_ewmh keeps the raw connection pointer, so m_connection has to outlive its use.
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(m_connection->get(), &m_ewmh);
    m_ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
}

X11DesktopWindows::~X11DesktopWindows()
{
    // Frees only what the EWMH object allocated. The connection is closed afterwards, when the
    // m_connection member is destroyed.
    if (m_ewmhReady)
        xcb_ewmh_connection_wipe(&m_ewmh);
}

QList<xcb_window_t> X11DesktopWindows::topLevelWindows()
{
    QList<xcb_window_t> windows;
    xcb_connection_t *c = m_connection->get();
    if (m_ewmhReady) {
        // Filled only when the call below succeeds, so it is wiped inside that branch. A client
        // list that exists but is empty is returned as it is and does not lead to the fallback.
        xcb_ewmh_get_windows_reply_t clients;
        if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, 0), &clients, nullptr)) {
            for (uint32_t i = 0; i < clients.windows_len; ++i)
                windows << clients.windows[i];
            xcb_ewmh_get_windows_reply_wipe(&clients);
            return windows;
        }
    }
    // No window manager keeps a client list: the root's children are the top-level windows.
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        windows << children[i];
    return windows;
}

bool X11DesktopWindows::hasType(xcb_window_t window, xcb_atom_t type)
{
    if (!m_ewmhReady)
        return false;
    xcb_ewmh_get_atoms_reply_t types;
    if (!xcb_ewmh_get_wm_window_type_reply(&m_ewmh, xcb_ewmh_get_wm_window_type(&m_ewmh, window), &types, nullptr))
        return false;
    bool found = false;
    // A window may name several types, so a match at any position counts.
    for (uint32_t i = 0; i < types.atoms_len && !found; ++i)
        found = types.atoms[i] == type;
    xcb_ewmh_get_atoms_reply_wipe(&types);
    return found;
}

// A window's own geometry is relative to its parent, which may be a window manager's frame, so its
// inner corner is translated to the root: at 4,28 in a borderless frame at 100,50 it gives 104,78.
// The size leaves the border out. A window that vanishes before either answer gives a null
// rectangle.
QRect X11DesktopWindows::rootRect(xcb_window_t window)
{
    xcb_connection_t *c = m_connection->get();
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    auto translated = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, m_connection->root(), 0, 0), nullptr));
    if (!translated)
        return {};
    return QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
}

QList<DesktopWindows::Window> X11DesktopWindows::dockWindows()
{
    QList<Window> docks;
    if (!m_ewmhReady)
        return docks;
    for (xcb_window_t window : topLevelWindows()) {
        if (hasType(window, m_ewmh._NET_WM_WINDOW_TYPE_DOCK))
            docks << Window {window, rootRect(window)};
    }
    return docks;
}

quint64 X11DesktopWindows::desktopWindow()
{
    if (!m_ewmhReady)
        return 0;
    for (xcb_window_t window : topLevelWindows()) {
        if (hasType(window, m_ewmh._NET_WM_WINDOW_TYPE_DESKTOP))
            return window;
    }
    return 0;
}

bool X11DesktopWindows::windowExists(quint64 window)
{
    // X ids have 32 bits. Without the range test the cast would cut 0x100000001 down to 1 and ask
    // about another window.
    return window != 0 && window <= 0xffffffffu && m_connection->windowExists(xcb_window_t(window));
}

void X11DesktopWindows::hideWindow(quint64 window)
{
    // In this connection's save-set, the X server maps the window again when the connection
    // closes, so the desktop comes back even when the program is killed while recording.
    xcb_change_save_set(m_connection->get(), XCB_SET_MODE_INSERT, xcb_window_t(window));
    // Sent after the save-set entry, so there is no moment at which the window is unmapped without
    // the server knowing to bring it back.
    xcb_unmap_window(m_connection->get(), xcb_window_t(window));
    sync();
}

void X11DesktopWindows::showWindow(quint64 window)
{
    // Mapped before it leaves the save-set: should the connection end between the two requests,
    // the window is mapped either way.
    xcb_map_window(m_connection->get(), xcb_window_t(window));
    // Shown again: what its owner does with it from now on is none of our business.
    xcb_change_save_set(m_connection->get(), XCB_SET_MODE_DELETE, xcb_window_t(window));
    sync();
}

void X11DesktopWindows::sync()
{
    // A round trip, so that the request is carried out even when the connection closes right
    // after (the controller restores from its destructor).
    xcb_connection_t *c = m_connection->get();
    // The server handles the requests of one connection in order, so this answer means that the
    // earlier ones are done. The answer itself is not used.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Looks at two sources. The EWMH hidden state settles the matter when it is set; when it is absent
// or unreadable, the older WM_STATE property decides, and a window without that counts as not
// minimized.
bool X11DesktopWindows::isMinimized(quint64 window)
{
    xcb_connection_t *c = m_connection->get();
    if (m_ewmhReady) {
        xcb_ewmh_get_atoms_reply_t states;
        if (xcb_ewmh_get_wm_state_reply(&m_ewmh, xcb_ewmh_get_wm_state(&m_ewmh, xcb_window_t(window)), &states,
                                        nullptr)) {
            bool hidden = false;
            for (uint32_t i = 0; i < states.atoms_len && !hidden; ++i)
                hidden = states.atoms[i] == m_ewmh._NET_WM_STATE_HIDDEN;
            xcb_ewmh_get_atoms_reply_wipe(&states);
            if (hidden)
                return true;
        }
    }
    auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr));
    if (!atom)
        return false;
    // The property's type is the same atom as its name. The length is in 32-bit units, so 2 asks
    // for at most 8 bytes, of which the first 4 hold the state.
    auto state = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, atom->atom, 0, 2), nullptr));
    if (!state || xcb_get_property_value_length(state.get()) < 4)
        return false;
    return *static_cast<const uint32_t *>(xcb_get_property_value(state.get())) == kIconicState;
}

void X11DesktopWindows::bringToFront(quint64 window, bool restore)
{
    xcb_connection_t *c = m_connection->get();
    const auto id = xcb_window_t(window);
    // Mapping is how a client asks for an iconified window to be brought back. Without restore, a
    // minimized window is left unmapped by this step.
    if (restore)
        xcb_map_window(c, id);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Raises the window by a core request, which is all that happens here when EWMH is not ready.
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (m_ewmhReady) {
        // Source 2: a pager-like request, which window managers honour without focus-stealing rules.
        xcb_ewmh_request_change_active_window(&m_ewmh, 0, id, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                              XCB_NONE);
    }
    sync();
}
