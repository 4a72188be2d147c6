/*
 * Follows the owner of one X selection and reports when it gains or loses one. The constructor
 * opens a private connection, subscribes to owner changes and reads the first state; afterwards
 * the socket notifier calls readEvents, which asks the server again through queryOwner and emits
 * only on a real change. m_connection is set once the setup has succeeded, so an early return
 * leaves the object inactive and not watching.
 */
#include "CompositingManagerWatch.h"

#include <QByteArray>
#include <QDebug>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

CompositingManagerWatch::CompositingManagerWatch(QObject *parent)
    : QObject(parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(connection);
        return;
    }
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        qWarning() << "[Theme] XFixes missing: compositing manager changes are not followed";
        xcb_disconnect(connection);
        return;
    }
    // XFixes requires a client to negotiate the version before its other requests. The answer
    // itself is not used.
    xcb_xfixes_query_version_reply_t *version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION,
                                             XCB_XFIXES_MINOR_VERSION), nullptr);
    free(version);

    // Steps to the root window of the screen that the display name selects, since the selection is
    // named per screen.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    // Screen 0 gives "_NET_WM_CM_S0". The false below creates the atom if needed, so the watch
    // also works before a manager has ever run.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, name.size(), name.constData()), nullptr);
    if (!atom) {
        xcb_disconnect(connection);
        return;
    }
    m_selection = atom->atom;
    free(atom);

    // Subscribed before the first owner query, otherwise a manager starting between the two would
    // go unnoticed.
    xcb_xfixes_select_selection_input(connection, m_root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                      | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                      | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);
    m_connection = connection;
    m_active = queryOwner();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CompositingManagerWatch::readEvents);
}

CompositingManagerWatch::~CompositingManagerWatch()
{
    // The notifier goes first, because disconnecting closes the descriptor it watches.
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool CompositingManagerWatch::queryOwner() const
{
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

void CompositingManagerWatch::readEvents()
{
    bool changed = false;
    // The events are drained without being read: they only say that something changed, and
    // queryOwner tells what holds now.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        changed = true;
        free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // A broken connection keeps its descriptor readable, so the notifier would fire without
        // end. The last known state remains.
        m_notifier->setEnabled(false);
        return;
    }
    if (!changed)
        return;
    const bool active = queryOwner();
    // One manager replacing another can leave the state the same, and then no signal is sent.
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
}
