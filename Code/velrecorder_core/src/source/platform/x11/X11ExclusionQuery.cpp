/*
 * Finds the rectangles of a list of windows in two halves: the constructor sends three requests
 * for each window without waiting, and rects() collects the answers. The caller's own request fits
 * in between and shares the round trip. A cookie can be redeemed only once, so rects() empties the
 * list and a second call returns nothing.
 */
#include "X11ExclusionQuery.h"

#include <cstdlib>

X11ExclusionQuery::X11ExclusionQuery(xcb_connection_t *connection, xcb_window_t root, const QList<quint32> &windows)
    : m_connection(connection)
{
    m_pending.reserve(windows.size());
    for (quint32 window : windows) {
        m_pending.push_back({xcb_get_window_attributes(connection, window),
                             xcb_get_geometry(connection, window),
                             xcb_translate_coordinates(connection, window, root, 0, 0)});
    }
}

QList<QRect> X11ExclusionQuery::rects()
{
    QList<QRect> result;
    for (const Pending &p : m_pending) {
        // Every reply is collected, also after an error, so no cookie is left behind.
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(m_connection, p.attributes, nullptr);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, p.geometry, nullptr);
        xcb_translate_coordinates_reply_t *position = xcb_translate_coordinates_reply(m_connection, p.position, nullptr);
        // Viewable means that the window and all its ancestors are mapped. A window destroyed
        // meanwhile lacks a reply and is left out.
        if (attributes && geometry && position && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            // The border belongs to the window too.
            const int border = geometry->border_width;
            // The translated position is the inner corner, so the border is taken off first:
            // 100,100 with 200x100 and a border of 2 gives 98,98 with 204x104.
            result.append(QRect(position->dst_x - border, position->dst_y - border,
                                geometry->width + 2 * border, geometry->height + 2 * border));
        }
        std::free(attributes);
        std::free(geometry);
        std::free(position);
    }
    m_pending.clear();
    return result;
}
