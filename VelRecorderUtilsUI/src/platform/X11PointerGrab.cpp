/*
 * Asks the server for this client's pointer device and ungrabs it over Qt's own connection,
 * because a client can release only its own grabs.
 */
#include "X11PointerGrab.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace X11PointerGrab {

void releaseForWindowManager()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    auto cookie = xcb_input_xi_get_client_pointer(connection, XCB_NONE);
    xcb_input_xi_get_client_pointer_reply_t *reply =
        xcb_input_xi_get_client_pointer_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    // Without a client pointer set, deviceid names no device to release.
    if (reply->set)
        xcb_input_xi_ungrab_device(connection, XCB_CURRENT_TIME, reply->deviceid);
    free(reply);
    // Sends the buffered ungrab now instead of with some later request.
    xcb_flush(connection);
}

} // namespace X11PointerGrab
