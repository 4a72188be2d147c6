/*
 * Opens a private XCB connection once the session type allows it, and answers questions about the
 * server and its windows. open() does all the checks before it constructs an object, so the other
 * methods use the connection and the screen without null tests. The screen is a pointer into setup
 * data that belongs to the connection, and it is valid only as long as the connection is.
 */
#include "X11Connection.h"

#include "platform/DisplaySession.h"

#include <cstdlib>

#include <xcb/damage.h>

std::unique_ptr<X11Connection> X11Connection::open(QString *error)
{
    const DisplaySession::Type session = DisplaySession::detect();
    if (session != DisplaySession::Type::X11) {
        if (error)
            *error = DisplaySession::unsupportedReason(session);
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // still has to be released with xcb_disconnect.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        if (error)
            *error = QStringLiteral("无法连接 X 服务器");
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The number comes from the display name: for ":0.1" it is 1, and one step leads to the second
    // screen. When the steps run out of screens, rem is 0 and opening fails.
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        if (error)
            *error = QStringLiteral("无法连接 X 服务器");
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, it.data));
}

X11Connection::X11Connection(xcb_connection_t *connection, xcb_screen_t *screen)
    : m_connection(connection)
    , m_screen(screen)
{
}

X11Connection::~X11Connection()
{
    xcb_disconnect(m_connection);
}

bool X11Connection::hasExtension(xcb_extension_t *extension) const
{
    // XCB caches this reply and keeps owning it, so it must not be freed.
    const xcb_query_extension_reply_t *reply = xcb_get_extension_data(m_connection, extension);
    return reply && reply->present;
}

bool X11Connection::rootIsBgrx32() const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const uint8_t depth = m_screen->root_depth;
    if (depth != 24 && depth != 32)
        return false;
    bool bpp32 = false;
    // Depth counts the meaningful bits, not the storage: a depth of 24 may be stored in 32 or in
    // 24 bits per pixel, and only the former has the padding byte.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            bpp32 = f.data->bits_per_pixel == 32;
    }
    if (!bpp32)
        return false;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(m_screen); d.rem; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            // With the least significant byte first, red in 0xff0000 is the third byte, so memory
            // holds B, G, R, X.
            if (v.data->visual_id == m_screen->root_visual)
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    }
    return false;
}

bool X11Connection::windowExists(xcb_window_t window) const
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), &error);
    // One of the two is null, depending on the outcome, and free accepts null.
    std::free(error);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

// notifyEvent is written only on success. The server assigns extension event numbers at run time,
// so the value is the extension's first event plus the notify offset.
uint32_t X11Connection::createDamage(xcb_drawable_t drawable, uint8_t reportLevel, uint8_t *notifyEvent) const
{
    if (!hasExtension(&xcb_damage_id))
        return 0;
    // DAMAGE needs its version negotiated before any other request of it.
    std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    const uint32_t damage = xcb_generate_id(m_connection);
    // The checked form waits for the verdict, so a drawable that has vanished gives 0 here instead
    // of an error among the events.
    xcb_generic_error_t *error =
        xcb_request_check(m_connection, xcb_damage_create_checked(m_connection, damage, drawable, reportLevel));
    if (error) {
        std::free(error);
        return 0;
    }
    *notifyEvent = xcb_get_extension_data(m_connection, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
    return damage;
}
