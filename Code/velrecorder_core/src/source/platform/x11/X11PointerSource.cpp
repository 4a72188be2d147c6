/*
 * Samples the mouse of an X display over a private connection, giving position, button changes and
 * cursor shape in one record per poll. open() must succeed first: it checks the extensions,
 * subscribes to raw button events on the root window and seeds the held-button mask. Each poll()
 * then asks for the position, drains the queued events into that mask and the sample's
 * transitions, and classifies the cursor. Classification tries the cursor's name first and falls
 * back to a hash of its pixels, with results kept by cursor serial and by name atom so that an
 * unchanged cursor costs no new lookup.
 */
#include "platform/x11/X11PointerSource.h"

#include "mousetrack/MouseTrackTypes.h"

#include <QDebug>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <cstdlib>

using namespace MouseTrack;

namespace {

// Hashes of cursor images known to be the open and closed hand; every other unnamed image is
// treated as the arrow.
constexpr quint64 kOpenHandHashes[] = {0x2FC24EB7DDD74E09ULL};
// These values hold only for the exact arithmetic of cursorImageHash(); a change to its seed,
// sampling step or rotation stops them from matching.
constexpr quint64 kClosedHandHashes[] = {0xFAA22462295DA4F0ULL};

// Maps an X button number to its bit in m_buttons; 0 makes readButtonEvents() ignore the button.
uint8_t buttonBit(uint32_t xButton)
{
    switch (xButton) {
    case 1: return Left;
    case 2: return Middle;
    case 3: return Right;
    case 8: return X1;
    case 9: return X2;
    default: return 0;  // 4-7 are wheel steps
    }
}

} // namespace

std::unique_ptr<X11PointerSource> X11PointerSource::open(QString *error)
{
    std::unique_ptr<X11PointerSource> source(new X11PointerSource);
    int screenNumber = 0;
    // xcb_connect() returns an object even on failure, and it still has to be disconnected. The
    // destructor does that on every early return below, since source already owns it.
    source->m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(source->m_connection)) {
        *error = QStringLiteral("无法连接 X 服务器");
        return nullptr;
    }
    xcb_connection_t *c = source->m_connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display string selected; screenNumber 0 keeps the first one.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    source->m_root = screens.data->root;

    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xinput || !xinput->present || !xfixes || !xfixes->present) {
        *error = QStringLiteral("X 服务器缺少 XInput2 或 XFixes 扩展");
        return nullptr;
    }
    source->m_xinputOpcode = xinput->major_opcode;
    // XFixes expects a client to announce its version before other requests. The reply's content
    // isn't needed, only freed.
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    // The version announced here governs how the server treats this client. From 2.1 on, raw
    // events arrive even while another client grabs the pointer.
    xcb_input_xi_query_version_reply_t *version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool rawEvents = version && (version->major_version > 2 || version->minor_version >= 1);
    free(version);
    if (!rawEvents) {
        *error = QStringLiteral("X 服务器的 XInput 版本低于 2.1");
        return nullptr;
    }

    // The request reads the mask words directly behind the header, so mask must follow head, and
    // the 1 in the header counts those words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    // The checked form waits for the server's verdict, so a refused subscription is reported here
    // instead of turning up later as an error in the event queue.
    xcb_generic_error_t *selectError =
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, source->m_root, 1, &selection.head));
    if (selectError) {
        free(selectError);
        *error = QStringLiteral("无法订阅 XInput2 按键事件");
        return nullptr;
    }
    // Buttons already held when tracking starts.
    if (xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, source->m_root), nullptr)) {
        // Read after subscribing so that no change falls in between. A press that lands in both
        // this mask and the event queue is dropped later as a repeat. The core mask has no bits
        // for buttons 8 and 9, so those start as released.
        const uint16_t mask = pointer->mask;
        source->m_buttons = uint8_t(((mask & XCB_BUTTON_MASK_1) ? Left : 0) | ((mask & XCB_BUTTON_MASK_2) ? Middle : 0)
                                    | ((mask & XCB_BUTTON_MASK_3) ? Right : 0));
        free(pointer);
    }
    return source;
}

X11PointerSource::~X11PointerSource()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

PointerSample X11PointerSource::poll()
{
    PointerSample sample;
    xcb_query_pointer_reply_t *pointer =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    // Events read after the query would belong to the next sample's position; read them first
    // only as far as the server had them when the reply came.
    readButtonEvents(&sample);
    if (pointer) {
        // same_screen is false while the pointer is on another screen of the display; the
        // coordinates then relate to that screen's root.
        sample.valid = pointer->same_screen;
        sample.nativePosition = QPoint(pointer->root_x, pointer->root_y);
        free(pointer);
    }
    sample.buttons = m_buttons;
    sample.cursorType = queryCursorType();
    return sample;
}

void X11PointerSource::readButtonEvents(PointerSample *sample)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto *generic = reinterpret_cast<xcb_ge_generic_event_t *>(event);
            // Generic event numbers are unique only within an extension, hence the opcode check
            // before the type.
            if (generic->extension == m_xinputOpcode
                && (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE)) {
                // Press and release events share one layout, so this cast serves both.
                auto *raw = reinterpret_cast<xcb_input_raw_button_press_event_t *>(event);
                const uint8_t bit = buttonBit(raw->detail);
                const bool pressed = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
                // Only real state changes become transitions: with Left already held, a second
                // Left press leaves the mask and the list untouched.
                if (bit && bool(m_buttons & bit) != pressed) {
                    m_buttons = pressed ? uint8_t(m_buttons | bit) : uint8_t(m_buttons & ~bit);
                    sample->transitions.append(ButtonTransition{bit, pressed});
                }
            }
        }
        free(event);
    }
}

uint8_t X11PointerSource::queryCursorType()
{
    xcb_xfixes_get_cursor_image_and_name_reply_t *cursor = xcb_xfixes_get_cursor_image_and_name_reply(
        m_connection, xcb_xfixes_get_cursor_image_and_name(m_connection), nullptr);
    if (!cursor)
        return Arrow;
    // m_haveCursor keeps the initial serial of 0 from matching before any cursor has been
    // classified.
    if (m_haveCursor && cursor->cursor_serial == m_lastCursorSerial) {
        free(cursor);
        return m_lastCursorType;
    }
    int type = -1;
    if (cursor->cursor_atom != XCB_ATOM_NONE) {
        auto known = m_atomTypes.constFind(cursor->cursor_atom);
        if (known == m_atomTypes.constEnd()) {
            // The name in the reply has no terminating zero, so its length must be passed. Unknown
            // names are stored as -1 too, which spares the table lookup next time but still leads
            // to the image hash.
            const QByteArray name(xcb_xfixes_get_cursor_image_and_name_name(cursor),
                                  xcb_xfixes_get_cursor_image_and_name_name_length(cursor));
            known = m_atomTypes.insert(cursor->cursor_atom, cursorTypeForName(name));
        }
        type = *known;
    }
    if (type < 0) {
        const quint64 hash = cursorImageHash(xcb_xfixes_get_cursor_image_and_name_cursor_image(cursor), cursor->width,
                                             cursor->height);
        type = Arrow;
        for (quint64 known : kOpenHandHashes)
            if (hash == known) {
                qDebug() << "identifyCustomCursor: matched OpenHand";
                type = OpenHand;
            }
        for (quint64 known : kClosedHandHashes)
            if (hash == known) {
                qDebug() << "identifyCustomCursor: matched ClosedHand";
                type = ClosedHand;
            }
        // Logged once per change of serial, as repeated polls return from the cache above.
        if (type == Arrow) {
            qDebug().noquote() << "identifyCustomCursor: new cursor, hash=" << QString::number(hash, 16);
            qDebug() << "identifyCustomCursor: unknown cursor, treating as Arrow";
        }
    }
    m_haveCursor = true;
    m_lastCursorSerial = cursor->cursor_serial;
    m_lastCursorType = uint8_t(type);
    // Name and pixels point into this reply, so it is freed only after both have been used.
    free(cursor);
    return m_lastCursorType;
}

int X11PointerSource::cursorTypeForName(const QByteArray &name)
{
    // Core X cursor font names and the CSS names of today's cursor themes.
    static const QHash<QByteArray, int> table = [] {
        const struct {
            int type;
            const char *names;
        } groups[] = {
            {Arrow, "left_ptr default arrow top_left_arrow left_arrow"},
            {Hand, "hand1 hand2 pointer pointing_hand"},
            {IBeam, "xterm text ibeam vertical-text"},
            {Wait, "watch wait"},
            {Cross, "crosshair cross tcross cross_reverse cell"},
            {SizeNS, "sb_v_double_arrow ns-resize v_double_arrow size_ver n-resize s-resize top_side bottom_side row-resize"},
            {SizeWE, "sb_h_double_arrow ew-resize h_double_arrow size_hor e-resize w-resize left_side right_side col-resize"},
            {SizeNWSE, "nwse-resize size_fdiag bd_double_arrow top_left_corner bottom_right_corner nw-resize se-resize"},
            {SizeNESW, "nesw-resize size_bdiag fd_double_arrow top_right_corner bottom_left_corner ne-resize sw-resize"},
            {SizeAll, "fleur move all-scroll size_all"},
            {No, "not-allowed crossed_circle forbidden no-drop circle"},
            {Help, "help question_arrow whats_this left_ptr_help"},
            {Progress, "progress left_ptr_watch half-busy"},
            {UpArrow, "up_arrow sb_up_arrow center_ptr"},
            {OpenHand, "openhand grab"},
            {ClosedHand, "closedhand grabbing"},
        };
        QHash<QByteArray, int> map;
        for (const auto &group : groups)
            for (const QByteArray &n : QByteArray(group.names).split(' '))
                map.insert(n, group.type);
        return map;
    }();
    // The match is exact and case-sensitive.
    return table.value(name, -1);
}

quint64 X11PointerSource::cursorImageHash(const quint32 *pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return 0;
    // The size seeds the upper half, width from bit 48 and height from bit 32, so equal pixels in
    // different shapes start apart.
    quint64 hash = ((quint64(width) << 16) | quint64(height)) << 32;
    const qint64 count = qint64(width) * height;
    // Up to 256 pixels are all read; larger images are sampled. A 32x32 cursor has 1024 pixels,
    // giving step 16 and 64 samples.
    const qint64 step = count <= 256 ? 1 : count / 64;
    for (qint64 i = 0; i < count; i += step) {
        // Weighting by position makes the order of pixels count, and the 7-bit left rotation
        // spreads each sample over the word. Overflow wraps, as the type is unsigned.
        hash ^= quint64(pixels[i]) * quint64(i + 1);
        hash = (hash << 7) | (hash >> 57);
    }
    return hash;
}
