/*
 * Filters X11 events and turns session events into signals. Each native event passes through
 * nativeEventFilter(), whose cheap tests come first; only a window close request leads to
 * isAltF4Down(), which asks the X server for the keyboard state. The two protocol atoms are looked
 * up once and shared by later events. A termination request takes another path: it is announced by
 * a signal, then retried on a timer until an event loop exists to be ended.
 */
#include "NativeEventFilter.h"

#include "LogindSessionWatcher.h"
#include "UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

namespace {
// Wait between two looks for a running event loop.
constexpr int kLoopCheckMs = 50;

// xcb allocates its replies with malloc, so they must be released with free() and not with delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Null without a GUI application or on a platform other than X11. The connection belongs to Qt, so
// callers must not close it.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The argument 1 means only if it exists: the server creates no new atom and answers
    // XCB_ATOM_NONE for an unknown name.
    const auto cookie = xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Key codes that produce a keysym, read from the server's keyboard mapping.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Key codes lie between 8 and 255, so the count is at most 248 and fits the uint8_t of the
    // request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> reply(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr));
    if (!reply)
        return codes;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < perCode; ++j) {
            // The table is flat, with perCode keysyms for each key. With a minimum of 8 and 7
            // keysyms per key, i = 56 starts at index 392 and stands for key code 64. The break
            // lists a key once even if several of its columns match.
            if (syms[i * perCode + j] == keysym) {
                codes.push_back(xcb_keycode_t(setup->min_keycode + i));
                break;
            }
        }
    }
    return codes;
}

bool anyDown(const uint8_t *keys, const std::vector<xcb_keycode_t> &codes)
{
    for (xcb_keycode_t code : codes) {
        // The key map has one bit for each of 256 codes: code 70 is bit 6 of byte 8.
        if (keys[code / 8] & (1 << (code % 8)))
            return true;
    }
    return false;
}
} // namespace

NativeEventFilter::NativeEventFilter(QObject *parent)
    : QObject(parent)
    , m_signalWatcher(new UnixSignalWatcher(this))
{
    connect(m_signalWatcher, &UnixSignalWatcher::terminationRequested, this,
            &NativeEventFilter::onTerminationRequested);
    auto *session = new LogindSessionWatcher(this);
    connect(session, &LogindSessionWatcher::locked, this, &NativeEventFilter::systemLockSignal);
    connect(session, &LogindSessionWatcher::unlocked, this, &NativeEventFilter::systemUnlockSignal);
}

NativeEventFilter::~NativeEventFilter() = default;

void NativeEventFilter::onTerminationRequested()
{
    // Emitted before the exit, so directly connected listeners run while the program is still
    // whole.
    emit systemShutdownRequested();
    exitOnceTheLoopRuns();
}

// QCoreApplication::exit() is lost when no event loop runs yet; a SIGTERM seen while the start-up
// still processes events of its own (the editor's splash) must end the program all the same.
void NativeEventFilter::exitOnceTheLoopRuns()
{
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(kSessionEndExitCode);
        return;
    }
    // The timer also fires while start-up code processes events by hand; the check then finds no
    // loop and arms it again. Destroying the filter cancels it.
    QTimer::singleShot(kLoopCheckMs, this, &NativeEventFilter::exitOnceTheLoopRuns);
}

void NativeEventFilter::resolveAtoms()
{
    // Set before the lookup, so it is tried only once. If it fails the atoms stay 0 and no close
    // request is blocked.
    m_atomsResolved = true;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    m_wmProtocolsAtom = internAtom(connection, "WM_PROTOCOLS");
    m_wmDeleteWindowAtom = internAtom(connection, "WM_DELETE_WINDOW");
}

bool NativeEventFilter::isAltF4Down() const
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    // A blocking round trip that gives the keys held at the time of the reply, not when the close
    // request was sent.
    std::unique_ptr<xcb_query_keymap_reply_t, FreeDeleter> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!keymap)
        return false;
    const bool altDown = anyDown(keymap->keys, keycodesFor(connection, XKB_KEY_Alt_L))
                         || anyDown(keymap->keys, keycodesFor(connection, XKB_KEY_Alt_R));
    return altDown && anyDown(keymap->keys, keycodesFor(connection, XKB_KEY_F4));
}

bool NativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client. A window manager's message can thus
    // arrive as 161, which is 33, XCB_CLIENT_MESSAGE, once the bit is masked out.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;

    if (!m_atomsResolved)
        resolveAtoms();
    const auto *clientMessage = static_cast<const xcb_client_message_event_t *>(message);
    // Only format 32 makes data32 meaningful. The test for XCB_ATOM_NONE keeps an unresolved atom
    // from matching a message whose type is 0.
    if (clientMessage->format != 32 || clientMessage->type != m_wmProtocolsAtom || m_wmProtocolsAtom == XCB_ATOM_NONE
        || clientMessage->data.data32[0] != m_wmDeleteWindowAtom)
        return false;

    if (isAltF4Down()) {
        qDebug() << "Alt+F4 detected. Blocking close.";
        // Returning true ends the event here, so Qt never turns it into a close event for the
        // window.
        return true;
    }
    return false;
}
