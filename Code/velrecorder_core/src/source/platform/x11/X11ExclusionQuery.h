#pragma once

#include <QList>
#include <QRect>

#include <vector>

#include <xcb/xcb.h>

// Asks the X server where the excluded windows are, pipelined in front of an image request:
// the server answers requests in order, so the rectangles belong to the same moment as the
// pixels that the image request then reads. Create it, send the image request, then rects().
class X11ExclusionQuery
{
public:
    X11ExclusionQuery(xcb_connection_t *connection, xcb_window_t root, const QList<quint32> &windows);

    // The rectangles, in root-window pixels, of the excluded windows that are mapped.
    QList<QRect> rects();

private:
    struct Pending
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
    };
    xcb_connection_t *m_connection;
    std::vector<Pending> m_pending;
};
