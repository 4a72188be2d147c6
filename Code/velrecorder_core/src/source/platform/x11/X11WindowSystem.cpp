/*
 * Lists, describes and hit-tests the windows of an X server through one connection, using window
 * manager properties where they exist and the plain window tree otherwise. The constructor
 * prepares the atoms and extension flags that later calls read, so open() is the way in. The list
 * and hit-test functions start from stackingTopFirst(), send their questions in a batch and then
 * filter the answers in stacking order. Replies are owned by Reply, and pointers obtained through
 * items32() point into them, so a reply must outlive its items. Windows can vanish between two
 * requests, which is why null replies are handled as ordinary cases.
 */
#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ScreenGeometry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>

#include <xcb/composite.h>
#include <xcb/res.h>

namespace {
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
// Frees the malloc memory of an xcb reply when it leaves scope; a failed request gives an empty
// Reply.
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The EWMH value for a window shown on all desktops; capturableWindows() also uses it to mean that
// the desktop is unknown.
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 50;
constexpr int kIconSide = 256;
// The largest icon accepted takes 1024 * 1024 pixels plus two size items, 1048578 items in all.
constexpr uint32_t kMaxIconSide = 1024;
// Enough 32-bit items for a few icons up to the largest size we accept.
constexpr uint32_t kIconReadItems = 4u * 1024u * 1024u;
// The snapshot limits are in device-independent pixels; snapshot() multiplies them by the pixel
// ratio.
constexpr int kSnapshotWidth = 400;
constexpr int kSnapshotHeight = 300;
// _MOTIF_WM_HINTS: flags, functions, decorations, ...; bit 1 of flags says decorations is set.
constexpr uint32_t kMotifDecorationsFlag = 2;

// Only sends the request; take() collects the answer later, which lets callers batch their
// questions. The item count is in 32-bit units whatever the property's format, so 1024 allows 4096
// bytes of a title and the rest is cut off.
xcb_get_property_cookie_t ask(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              uint32_t items)
{
    return xcb_get_property(c, 0, window, property, type, 0, items);
}

Reply<xcb_get_property_reply_t> take(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

// The 32-bit items of a property reply; count 0 when there is none.
const uint32_t *items32(const xcb_get_property_reply_t *reply, std::size_t *count)
{
    *count = 0;
    if (!reply || reply->format != 32)
        return nullptr;
    *count = std::size_t(xcb_get_property_value_length(reply)) / 4;
    // The pointer refers to memory inside the reply and dies with it.
    return static_cast<const uint32_t *>(xcb_get_property_value(reply));
}

// Leaves the value untouched when there is no item, so callers preset it with what absence should
// mean.
bool firstItem(const xcb_get_property_reply_t *reply, uint32_t *value)
{
    std::size_t count = 0;
    const uint32_t *items = items32(reply, &count);
    if (count < 1)
        return false;
    *value = items[0];
    return true;
}

// Copies the bytes, so the result stays valid after a temporary reply is freed at the end of the
// statement.
QByteArray bytesOf(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

// A missing reply or one of another format has no items and so contains nothing.
bool containsAtom(const xcb_get_property_reply_t *reply, xcb_atom_t atom)
{
    std::size_t count = 0;
    const uint32_t *items = items32(reply, &count);
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i] == atom)
            return true;
    }
    return false;
}
} // namespace

std::unique_ptr<X11WindowSystem> X11WindowSystem::open()
{
    QString error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
    if (!connection) {
        qWarning().noquote() << "[Windows] 无法连接 X 服务器:" << error;
        return nullptr;
    }
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(std::move(connection)));
}

X11WindowSystem::X11WindowSystem(std::unique_ptr<X11Connection> connection)
    : m_connection(std::move(connection))
{
    xcb_connection_t *c = m_connection->get();
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(c, &m_ewmh);
    // Atom setup is a request and reply pair; the flag records whether both halves worked and
    // decides whether EWMH requests are made through the library and whether the destructor wipes
    // the structure.
    m_ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
    m_wmState = atom("WM_STATE");
    m_motifHints = atom("_MOTIF_WM_HINTS");
    // The client id query in processIdOf() belongs to version 1.2 of this extension. The answer is
    // not looked at, only fetched and freed.
    if (m_connection->hasExtension(&xcb_res_id))
        std::free(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    if (m_connection->hasExtension(&xcb_composite_id)) {
        Reply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        // Naming a window's pixmap, which snapshot() relies on, came with Composite 0.2.
        if (version && (version->major_version > 0 || version->minor_version >= 2)) {
            // Automatic redirection keeps each top-level window's own pixels in a pixmap of its
            // own while the screen shows them as before; it ends with this connection.
            xcb_composite_redirect_subwindows(c, m_connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            // The redirection is sent unchecked, so this flag says only that the extension is
            // recent enough; snapshot() checks its own request and can do without the pixmap.
            m_composite = true;
        }
    }
    // The redirection has no reply to wait for, so the flush is what gets it sent now.
    xcb_flush(c);
}

X11WindowSystem::~X11WindowSystem()
{
    if (m_ewmhReady)
        xcb_ewmh_connection_wipe(&m_ewmh);
}

// Creates the atom if the server does not know it yet, so XCB_NONE comes back only when the
// request itself fails. Each call is a round trip.
xcb_atom_t X11WindowSystem::atom(const char *name)
{
    xcb_connection_t *c = m_connection->get();
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

QList<xcb_window_t> X11WindowSystem::stackingTopFirst()
{
    QList<xcb_window_t> windows;
    xcb_connection_t *c = m_connection->get();
    if (m_ewmhReady) {
        xcb_ewmh_get_windows_reply_t clients;
        if (xcb_ewmh_get_client_list_stacking_reply(&m_ewmh, xcb_ewmh_get_client_list_stacking(&m_ewmh, 0), &clients,
                                                    nullptr)) {
            // The property lists windows bottom first, so it is walked backwards. Counting from
            // the length down to 1 keeps the unsigned index from wrapping below zero.
            for (uint32_t i = clients.windows_len; i > 0; --i)
                windows << clients.windows[i - 1];
            xcb_ewmh_get_windows_reply_wipe(&clients);
            return windows;
        }
    }
    // Without a window manager the root's children are the top-level windows, bottom first.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()); i > 0; --i)
        windows << children[i - 1];
    return windows;
}

// Asks the server which local process owns the client connection behind the window. This works
// without any property on the window but costs a round trip; 0 means unknown.
qint64 X11WindowSystem::processIdOf(xcb_window_t window)
{
    xcb_connection_t *c = m_connection->get();
    if (!m_connection->hasExtension(&xcb_res_id))
        return 0;
    // Any resource id of a client identifies that client, so the window id is enough here.
    xcb_res_client_id_spec_t spec {window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // The length is in bytes; a process id needs four of them.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

QString X11WindowSystem::processName(qint64 processId)
{
    if (processId <= 0)
        return {};
    // The link names the running executable. When it cannot be read, for instance because the
    // process has ended, the name stays empty.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(processId));
    return exe.isEmpty() ? QString() : QFileInfo(exe).fileName();
}

// Returns the windows a user could pick, topmost first. A window must be viewable, of normal or
// dialog type, on the current desktop and large enough, and must not match the exclusion.
QList<quint64> X11WindowSystem::capturableWindows(const Exclusion &exclusion)
{
    QList<quint64> accepted;
    xcb_connection_t *c = m_connection->get();
    const QList<xcb_window_t> windows = stackingTopFirst();

    // If the current desktop cannot be learned, this value stays and switches the desktop filter
    // off.
    uint32_t currentDesktop = kAllDesktops;
    if (m_ewmhReady)
        xcb_ewmh_get_current_desktop_reply(&m_ewmh, xcb_ewmh_get_current_desktop(&m_ewmh, 0), &currentDesktop, nullptr);

    // Every question about every window goes out before the first answer is read.
    struct Pending
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t pid, type, state, desktop, transientFor, motif;
    };
    QList<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows) {
        // The values must follow the field order of Pending: the six property cookies share one
        // type, so two swapped entries would still compile. Batching spares eight separate waits
        // per window.
        pending.append({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                        ask(c, w, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 1),
                        ask(c, w, m_ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32),
                        ask(c, w, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 32),
                        ask(c, w, m_ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 1),
                        ask(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
                        ask(c, w, m_motifHints, XCB_ATOM_ANY, 5)});
    }
    const QList<xcb_atom_t> knownTypes {
        m_ewmh._NET_WM_WINDOW_TYPE_NORMAL,  m_ewmh._NET_WM_WINDOW_TYPE_DIALOG,  m_ewmh._NET_WM_WINDOW_TYPE_DOCK,
        m_ewmh._NET_WM_WINDOW_TYPE_DESKTOP, m_ewmh._NET_WM_WINDOW_TYPE_UTILITY, m_ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
        m_ewmh._NET_WM_WINDOW_TYPE_MENU,    m_ewmh._NET_WM_WINDOW_TYPE_SPLASH,  m_ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
        m_ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, m_ewmh._NET_WM_WINDOW_TYPE_TOOLTIP,
        m_ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, m_ewmh._NET_WM_WINDOW_TYPE_COMBO, m_ewmh._NET_WM_WINDOW_TYPE_DND};

    for (int i = 0; i < windows.size(); ++i) {
        const Pending &p = pending.at(i);
        // All eight replies are taken before the first continue; an answer left uncollected would
        // stay queued in the connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        auto pid = take(c, p.pid);
        auto type = take(c, p.type);
        auto state = take(c, p.state);
        auto desktop = take(c, p.desktop);
        auto transientFor = take(c, p.transientFor);
        auto motif = take(c, p.motif);
        // A window destroyed since the list was read has no attributes or geometry and drops out
        // here.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Minimised windows normally carry the hidden state, and windows that skip the taskbar are
        // not meant to be listed for the user.
        if (containsAtom(state.get(), m_ewmh._NET_WM_STATE_HIDDEN)
            || containsAtom(state.get(), m_ewmh._NET_WM_STATE_SKIP_TASKBAR))
            continue;
        // The first type the window names that we know decides; none known counts as normal.
        std::size_t typeCount = 0;
        const uint32_t *types = items32(type.get(), &typeCount);
        xcb_atom_t windowType = m_ewmh._NET_WM_WINDOW_TYPE_NORMAL;
        for (std::size_t t = 0; t < typeCount; ++t) {
            // For a list holding an unknown type followed by the dialog type, the unknown one is
            // passed over and the window counts as a dialog.
            if (knownTypes.contains(types[t])) {
                windowType = types[t];
                break;
            }
        }
        if (windowType != m_ewmh._NET_WM_WINDOW_TYPE_NORMAL && windowType != m_ewmh._NET_WM_WINDOW_TYPE_DIALOG)
            continue;
        uint32_t owner = 0;
        std::size_t motifCount = 0;
        const uint32_t *motifItems = items32(motif.get(), &motifCount);
        // The items are flags, functions and decorations, so three are needed. Items 2, 0, 0 mean
        // that decorations are specified and there are none. Without the flag the third item says
        // nothing.
        const bool undecorated = motifCount >= 3 && (motifItems[0] & kMotifDecorationsFlag) && motifItems[2] == 0;
        // Both conditions must hold: an owned dialog with a normal frame stays in the list, and so
        // does a frameless window without an owner.
        if (firstItem(transientFor.get(), &owner) && owner != 0 && undecorated)
            continue;
        // A window without a desktop property keeps the preset value and is accepted on whichever
        // desktop is current.
        uint32_t windowDesktop = kAllDesktops;
        if (firstItem(desktop.get(), &windowDesktop) && windowDesktop != kAllDesktops && currentDesktop != kAllDesktops
            && windowDesktop != currentDesktop)
            continue;
        // This is the size of the listed window itself; frame extents are not added.
        if (geometry->width < kMinWidth || geometry->height < kMinHeight)
            continue;

        uint32_t processId = 0;
        // The property answer is already here, while processIdOf() costs another round trip.
        // Coming after the other filters, that cost falls only on windows that passed them.
        qint64 owningProcess = firstItem(pid.get(), &processId) ? qint64(processId) : processIdOf(windows.at(i));
        if (exclusion.processId != 0 && owningProcess == exclusion.processId)
            continue;
        if (!exclusion.programFolder.isEmpty() && owningProcess > 0) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(owningProcess));
            const QString folder = QFileInfo(exe).absolutePath();
            // The added slash limits the match to real subfolders: /opt/app covers /opt/app/bin
            // but not /opt/app2. A window whose executable cannot be determined stays in the list.
            if (!exe.isEmpty()
                && (folder == exclusion.programFolder || folder.startsWith(exclusion.programFolder + QLatin1Char('/'))))
                continue;
        }
        accepted << windows.at(i);
    }
    return accepted;
}

QRect X11WindowSystem::windowRect(quint64 window)
{
    xcb_connection_t *c = m_connection->get();
    const auto w = xcb_window_t(window);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, w);
    // The geometry reply gives a position relative to the parent, which is often a window
    // manager's frame. Translating the window's own corner gives its place in the root window.
    const xcb_translate_coordinates_cookie_t originCookie = xcb_translate_coordinates(c, w, m_connection->root(), 0, 0);
    const xcb_get_property_cookie_t extentsCookie = ask(c, w, m_ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, nullptr));
    auto extents = take(c, extentsCookie);
    if (!geometry || !origin)
        return {};
    QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::size_t count = 0;
    const uint32_t *frame = items32(extents.get(), &count);
    // With extents 1, 1, 30, 1, a client of 800x600 at (100, 130) becomes 802x631 at (99, 100).
    // Without the property the client rectangle is returned as it is.
    if (count >= 4) // left, right, top, bottom
        rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    return rect;
}

// Sends all property requests first and then reads the answers in the same order. The snapshot
// comes last and makes its own round trips.
WindowSystem::Description X11WindowSystem::describe(quint64 window)
{
    Description description;
    xcb_connection_t *c = m_connection->get();
    const auto w = xcb_window_t(window);
    const auto netName = ask(c, w, m_ewmh._NET_WM_NAME, m_ewmh.UTF8_STRING, 1024);
    const auto name = ask(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1024);
    const auto windowClass = ask(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    const auto pid = ask(c, w, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 1);
    const auto icon = ask(c, w, m_ewmh._NET_WM_ICON, XCB_ATOM_CARDINAL, kIconReadItems);

    const QByteArray utf8Title = bytesOf(take(c, netName).get());
    const QByteArray plainTitle = bytesOf(take(c, name).get());
    // The older name property serves only when the UTF-8 one is missing or empty.
    description.title = QString::fromUtf8(utf8Title.isEmpty() ? plainTitle : utf8Title);
    // WM_CLASS is "instance\0Class\0"; the class names the program.
    const QList<QByteArray> classParts = bytesOf(take(c, windowClass).get()).split('\0');
    // Without a second part the first one is used, and an empty property gives an empty name.
    description.className = QString::fromUtf8(classParts.value(1, classParts.value(0)));
    uint32_t processId = 0;
    description.processName =
        processName(firstItem(take(c, pid).get(), &processId) ? qint64(processId) : processIdOf(w));
    // Kept in a variable because the icon items below point into this reply.
    auto iconReply = take(c, icon);
    std::size_t count = 0;
    const uint32_t *items = items32(iconReply.get(), &count);
    description.icon = iconFromProperty(items, count);
    description.snapshot = snapshot(w);
    return description;
}

// Picks the icon with the largest area from a sequence of width, height and pixels, then fits it
// into a square of 256. A 16x16 icon followed by a 48x48 one puts the second header at item 258
// and its pixels at 260, and the data ends at 2564.
QImage X11WindowSystem::iconFromProperty(const uint32_t *items, std::size_t count)
{
    std::size_t position = 0;
    std::size_t best = 0;
    uint32_t bestWidth = 0;
    uint32_t bestHeight = 0;
    // The position never passes the count, because the pixel check below runs before each advance;
    // the unsigned subtraction therefore cannot wrap.
    while (items && count - position >= 2) {
        const uint32_t width = items[position];
        const uint32_t height = items[position + 1];
        // Without a usable size the next header cannot be found, so the walk ends and keeps the
        // best icon so far.
        if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide)
            break;
        const std::size_t pixels = std::size_t(width) * height;
        // The property was cut short or its size is wrong; reading on would run past the end of
        // the reply.
        if (pixels > count - position - 2)
            break;
        // The strict comparison keeps the first of several icons with equal area.
        if (pixels > std::size_t(bestWidth) * bestHeight) {
            best = position + 2;
            bestWidth = width;
            bestHeight = height;
        }
        position += 2 + pixels;
    }
    if (bestWidth == 0)
        return {};
    QImage image(int(bestWidth), int(bestHeight), QImage::Format_ARGB32);
    for (uint32_t row = 0; row < bestHeight; ++row)
        std::memcpy(image.scanLine(int(row)), items + best + std::size_t(row) * bestWidth, bestWidth * 4);
    if (image.width() == kIconSide && image.height() == kIconSide)
        return image;
    // Small icons are enlarged and the proportions are kept: 48x24 becomes 256x128.
    return image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Climbs to the ancestor directly below the root, which is the window itself when nothing has
// reparented it. A failed query or the limit of 16 steps ends the climb at the last window
// reached.
xcb_window_t X11WindowSystem::topLevelAncestor(xcb_window_t window)
{
    xcb_connection_t *c = m_connection->get();
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root)
            return current;
        current = tree->parent;
    }
    return current;
}

QImage X11WindowSystem::snapshot(xcb_window_t window)
{
    xcb_connection_t *c = m_connection->get();
    // The frame is what was redirected, and its picture matches the window's outer rectangle.
    const xcb_window_t frame = topLevelAncestor(window);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return {};
    // The code below reads four bytes per pixel, which would not fit other depths.
    if (geometry->depth != 24 && geometry->depth != 32)
        return {};
    const int width = geometry->width;
    const int height = geometry->height;
    // Reading the window directly is the fallback when no pixmap can be named; other windows may
    // then cover parts of the picture.
    xcb_drawable_t source = frame;
    xcb_pixmap_t pixmap = XCB_NONE;
    if (m_composite) {
        pixmap = xcb_generate_id(c);
        // The server refuses this for a window that is not viewable. The id then names nothing and
        // must not be freed later, so it is reset.
        if (xcb_generic_error_t *error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap))) {
            std::free(error);
            pixmap = XCB_NONE;
        } else {
            source = pixmap;
        }
    }
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr));
    // Drops only the name given above; the window keeps its contents.
    if (pixmap != XCB_NONE)
        xcb_free_pixmap(c, pixmap);
    // Confirms that the reply really holds four bytes for each pixel before the image is laid over
    // it.
    if (!image || xcb_get_image_data_length(image.get()) < width * height * 4)
        return {};
    // At depth 32 the alpha is taken as already multiplied into the colours; at depth 24 the
    // fourth byte is padding and is ignored.
    const QImage::Format format = geometry->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The inner image only borrows the reply's memory, so the copy is needed for the picture to
    // outlive the reply.
    QImage picture = QImage(xcb_get_image_data(image.get()), width, height, width * 4, format).copy();
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int maxWidth = int(kSnapshotWidth * ratio);
    const int maxHeight = int(kSnapshotHeight * ratio);
    // Only shrinks. At a ratio of 2 the limit is 800x600, so a 1600x900 window becomes 800x450.
    if (width > maxWidth || height > maxHeight)
        picture = picture.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// Searches the tree below the frame level by level for the window carrying WM_STATE, covering four
// levels with the frame as the first. The flag tells the caller whether such a window was found or
// the frame is returned as a substitute.
xcb_window_t X11WindowSystem::clientBelow(xcb_window_t frame, bool *marked)
{
    *marked = false;
    xcb_connection_t *c = m_connection->get();
    QList<xcb_window_t> level {frame};
    for (int depth = 0; depth < 4 && !level.isEmpty(); ++depth) {
        QList<xcb_get_property_cookie_t> states;
        for (xcb_window_t w : level)
            states << ask(c, w, m_wmState, m_wmState, 2);
        xcb_window_t found = XCB_NONE;
        for (int i = 0; i < level.size(); ++i) {
            auto reply = take(c, states.at(i));
            // The loop does not stop at the first hit, because the remaining replies of this level
            // still have to be collected.
            if (found == XCB_NONE && reply && reply->type == m_wmState)
                found = level.at(i);
        }
        if (found != XCB_NONE) {
            *marked = true;
            return found;
        }
        QList<xcb_window_t> next;
        for (xcb_window_t w : level) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            // A window that vanished during the search merely contributes no children.
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                next << children[i];
        }
        level = next;
    }
    // No window manager marks its clients: the top-level window is the client.
    return frame;
}

WindowSystem::Pointer X11WindowSystem::pointer()
{
    Pointer result;
    xcb_connection_t *c = m_connection->get();
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection->root()), nullptr));
    // With the pointer on another screen the result stays invalid, as the coordinates would not
    // refer to this root.
    if (!reply || !reply->same_screen)
        return result;
    result.valid = true;
    result.position = QPoint(reply->root_x, reply->root_y);
    // The pointer is over the bare root: the position is valid but there is no window.
    if (reply->child == XCB_NONE)
        return result;
    // A frame keeps its client for its life; a resting pointer costs no tree walk.
    if (reply->child != m_lastFrame) {
        bool marked = false;
        // The child reported for the root is a top-level window, often a frame, so the client has
        // to be looked up inside it.
        m_lastClient = clientBelow(reply->child, &marked);
        // Without WM_STATE yet the window manager may still be taking the window on.
        m_lastFrame = marked ? reply->child : XCB_NONE;
    }
    result.window = m_lastClient;
    return result;
}

QList<QRect> X11WindowSystem::screenRects()
{
    QList<QRect> rects;
    // The result follows the order of Qt's screen list. This reads the QScreen objects themselves,
    // so it must run where they may be touched.
    for (const QScreen *screen : QGuiApplication::screens())
        rects << X11ScreenGeometry::physicalRect(m_connection->get(), m_connection->root(), screen);
    return rects;
}

// Finds the topmost window whose outer rectangle contains the point, given in root coordinates.
// Without a hit the default result is returned.
WindowSystem::WindowAt X11WindowSystem::windowAt(const QPoint &point, qint64 skipProcessId)
{
    xcb_connection_t *c = m_connection->get();
    const QList<xcb_window_t> windows = stackingTopFirst();
    // Every question goes out before the first answer is read; the walk stops at the first hit
    // and throws the remaining answers away unread.
    struct Pending
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t extents, pid, type, transientFor;
    };
    QList<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows) {
        pending.append({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                        xcb_translate_coordinates(c, w, m_connection->root(), 0, 0),
                        ask(c, w, m_ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4),
                        ask(c, w, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 1),
                        ask(c, w, m_ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32),
                        ask(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1)});
    }
    WindowAt found;
    // Declared outside the loop because the discarding loop below continues from where the search
    // stopped.
    int i = 0;
    for (; i < windows.size(); ++i) {
        const Pending &p = pending.at(i);
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        auto extents = take(c, p.extents);
        auto pid = take(c, p.pid);
        auto type = take(c, p.type);
        auto transientFor = take(c, p.transientFor);
        if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        uint32_t owner = 0;
        // Any window with an owner is passed over here, decorated or not, so the search goes on to
        // what lies beneath it.
        if (firstItem(transientFor.get(), &owner) && owner != XCB_NONE)
            continue;
        QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::size_t count = 0;
        const uint32_t *frame = items32(extents.get(), &count);
        if (count >= 4) // left, right, top, bottom
            rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
        // QRect::contains counts the last pixel row and column in; both end exclusive here.
        if (point.x() < rect.x() || point.y() < rect.y() || point.x() >= rect.x() + rect.width()
            || point.y() >= rect.y() + rect.height())
            continue;
        // Zero means that no process is skipped, and the owner is then not looked up at all.
        if (skipProcessId != 0) {
            uint32_t processId = 0;
            const qint64 owning = firstItem(pid.get(), &processId) ? qint64(processId) : processIdOf(windows.at(i));
            if (owning == skipProcessId)
                continue;
        }
        found.window = windows.at(i);
        found.rect = rect;
        // Desktop and dock windows count as hits and end the search; the flag lets the caller tell
        // them apart.
        found.desktopShell = containsAtom(type.get(), m_ewmh._NET_WM_WINDOW_TYPE_DESKTOP)
            || containsAtom(type.get(), m_ewmh._NET_WM_WINDOW_TYPE_DOCK);
        // The replies of the hit have been read already, so discarding must start with the next
        // window.
        ++i;
        break;
    }
    for (; i < windows.size(); ++i) {
        const Pending &p = pending.at(i);
        // An answer neither read nor discarded would pile up in the connection with each call.
        // After a search without a hit the index is at the end and nothing is left to discard.
        xcb_discard_reply(c, p.attributes.sequence);
        xcb_discard_reply(c, p.geometry.sequence);
        xcb_discard_reply(c, p.origin.sequence);
        xcb_discard_reply(c, p.extents.sequence);
        xcb_discard_reply(c, p.pid.sequence);
        xcb_discard_reply(c, p.type.sequence);
        xcb_discard_reply(c, p.transientFor.sequence);
    }
    return found;
}
