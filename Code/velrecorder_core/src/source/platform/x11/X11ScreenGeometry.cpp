/*
 * Asks RandR over xcb where a named screen lies in the root window, and falls back to scaled Qt
 * geometry when the server gives no usable answer. The physicalRect overloads narrow down to the
 * one taking name, geometry and ratio, which tries fromMonitors first and fromOutputs second.
 * Between these steps an invalid QRect means not found. The lookups wait for one reply after
 * another, so a call can cost several round trips, while sourceRect is plain arithmetic.
 */
#include "X11ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/randr.h>

namespace {
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
// xcb returns replies in malloc memory that the caller must free; a null reply skips the deleter.
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

QString atomName(xcb_connection_t *connection, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length has to be passed.
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}
} // namespace

QRect X11ScreenGeometry::physicalRect(xcb_connection_t *connection, xcb_window_t root, const QScreen *screen)
{
    if (!screen)
        return {};
    return physicalRect(connection, root, screen->name(), screen->geometry(), screen->devicePixelRatio());
}

QRect X11ScreenGeometry::physicalRect(xcb_connection_t *connection, xcb_window_t root, const QString &name,
                                      const QRect &g, qreal ratio)
{
    QRect rect;
    if (connection && !name.isEmpty()) {
        rect = fromMonitors(connection, root, name);
        // A monitor reported with zero width or height is invalid too and also leads to the output
        // lookup.
        if (!rect.isValid())
            rect = fromOutputs(connection, root, name);
    }
    if (rect.isValid())
        return rect;
    // With a ratio of 1.5, a geometry of 1280x720 at (1280, 0) becomes 1920x1080 at (1920, 0).
    return QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio), qRound(g.height() * ratio));
}

QRect X11ScreenGeometry::physicalRect(xcb_connection_t *connection, xcb_window_t root, int screenIndex)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex < 0 || screenIndex >= screens.size())
        return {};
    return physicalRect(connection, root, screens.at(screenIndex));
}

QRect X11ScreenGeometry::sourceRect(const QRect &screenPhysical, const QRect &region)
{
    if (region.isEmpty())
        return screenPhysical;
    // For a screen of 1920x1080 at (1920, 0), a region of 300x200 at (1800, 100) moves to (3720,
    // 100) and is clipped to a width of 120.
    return region.translated(screenPhysical.topLeft()).intersected(screenPhysical);
}

QRect X11ScreenGeometry::fromMonitors(xcb_connection_t *connection, xcb_window_t root, const QString &name)
{
    // xcb caches and owns this record, so it must not be freed and is not wrapped in Reply.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!ext || !ext->present)
        return {};
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    // The monitor request exists from RandR 1.5 on; older servers are left to fromOutputs.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return {};
    // The final 1 asks for active monitors only.
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!monitors)
        return {};
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        if (atomName(connection, it.data->name) == name)
            return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return {};
}

QRect X11ScreenGeometry::fromOutputs(xcb_connection_t *connection, xcb_window_t root, const QString &name)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!ext || !ext->present)
        return {};
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources)
        return {};
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr));
        // An output without a CRTC shows nothing and so has no rectangle.
        if (!info || !info->crtc)
            continue;
        const QString outputName = QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
                                                     xcb_randr_get_output_info_name_length(info.get()));
        if (outputName != name)
            continue;
        // The position belongs to the CRTC, not the output. If this reply fails, the search goes
        // on with the remaining outputs.
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            connection, xcb_randr_get_crtc_info(connection, info->crtc, resources->config_timestamp), nullptr));
        if (crtc)
            return QRect(crtc->x, crtc->y, crtc->width, crtc->height);
    }
    return {};
}
