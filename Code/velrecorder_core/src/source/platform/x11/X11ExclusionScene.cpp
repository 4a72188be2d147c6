/*
 * Rebuilds what lies beneath excluded windows from the pixmaps that Composite keeps of the other
 * windows and from the root's background pixmap. update() takes a snapshot of the window stack, on
 * which uncovered() and paint() then work; sendPlaceCheck() and placesHeld() tell whether the
 * excluded windows have stayed as recorded. A new pixmap may still hold pixels of the excluded
 * windows, so DAMAGE events passed to handleEvent() are used to learn when its owner has repainted
 * it. When a required extension or format is missing, m_canRead stays false, paint() draws nothing
 * and uncovered() returns the whole area.
 */
#include "X11ExclusionScene.h"

#include "X11Connection.h"

#include <QSet>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/composite.h>
#include <xcb/damage.h>

namespace {
// Frees an XCB reply at the end of its scope, null included. It must not be copied, as both copies
// would free the same memory.
template<typename T>
struct Reply
{
    explicit Reply(T *p)
        : ptr(p)
    {
    }
    ~Reply() { std::free(ptr); }
    T *operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    T *ptr;
};

xcb_atom_t internAtom(xcb_connection_t *c, const QByteArray &name)
{
    // The 0 makes the server create the atom when nobody has used the name yet, so XCB_NONE comes
    // back only when the request fails.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Protocol rectangles have 16-bit fields, so the region must already be in the target's
// coordinates and within that range.
std::vector<xcb_rectangle_t> rectangles(const QRegion &region)
{
    std::vector<xcb_rectangle_t> result;
    result.reserve(std::size_t(region.rectCount()));
    for (const QRect &r : region)
        result.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    return result;
}
} // namespace

// Stops at the first requirement that is not met and leaves m_canRead false. update() and the
// place check work even then, since they need only core requests.
X11ExclusionScene::X11ExclusionScene(X11Connection *connection)
    : m_connection(connection)
{
    xcb_connection_t *c = connection->get();
    m_rootPixmapAtom = internAtom(c, QByteArrayLiteral("_XROOTPMAP_ID"));
    int screenNumber = 0;
    // The compositing manager's selection carries the screen number in its name, so the position
    // of our root among the screens is counted: the first one gives _NET_WM_CM_S0.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == connection->root())
            break;
        ++screenNumber;
    }
    m_compositorAtom = internAtom(c, QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screenNumber));

    if (!connection->hasExtension(&xcb_composite_id) || !connection->hasExtension(&xcb_render_id))
        return;
    Reply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    // Composite 0.2 brought the request that names a window's pixmap, on which paint() depends.
    if (!composite || (composite->major_version == 0 && composite->minor_version < 2))
        return;
    Reply<xcb_render_query_version_reply_t> render(
        xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    if (!render)
        return;
    queryFormats();
    m_rootFormat = formatOf(connection->screen()->root_visual);
    // paint() creates its target picture in this format, so without it nothing could be drawn.
    if (!m_rootFormat)
        return;
    // Ends with this connection. A window that is redirected for the first time is unmapped and
    // mapped again by the server, and its owner repaints it.
    xcb_composite_redirect_subwindows(c, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    // Set only after the redirection has been requested, so the destructor can tell from it
    // whether there is one to undo. The timer started next is what settling() measures against.
    m_canRead = true;
    m_redirected.start();
}

X11ExclusionScene::~X11ExclusionScene()
{
    // The connection must still be open here, since the damage objects and the redirection are
    // given up through it.
    xcb_connection_t *c = m_connection->get();
    for (uint32_t damage : std::as_const(m_damages))
        xcb_damage_destroy(c, damage);
    if (m_canRead)
        xcb_composite_unredirect_subwindows(c, m_connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

// Flattens screens, depths and visuals into one map, so that formatOf() needs no round trip later.
// A failed reply leaves the map empty; the constructor then finds no root format and stops.
void X11ExclusionScene::queryFormats()
{
    xcb_connection_t *c = m_connection->get();
    Reply<xcb_render_query_pict_formats_reply_t> reply(
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!reply)
        return;
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(reply.ptr); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem; xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual))
                m_formats.insert(visual.data->visual, visual.data->format);
        }
    }
}

// 0 means that the visual has no known format. uncovered() and paint() both skip such a window, so
// they agree on what can be drawn.
xcb_render_pictformat_t X11ExclusionScene::formatOf(xcb_visualid_t visual) const
{
    return m_formats.value(visual, 0);
}

xcb_window_t X11ExclusionScene::topLevelOf(xcb_window_t window, const QList<xcb_window_t> &children)
{
    if (children.contains(window))
        return window;
    // The remembered frame spares a climb with one round trip per level on each update. It counts
    // only while it is still in the stack, because a window manager that restarts makes new
    // frames.
    const xcb_window_t known = m_topLevels.value(window, XCB_NONE);
    if (known != XCB_NONE && children.contains(known))
        return known;
    // A window manager has put the window into a frame: the frame is what is stacked among the
    // top-level windows, and its border and title belong to the excluded window too.
    xcb_connection_t *c = m_connection->get();
    xcb_window_t current = window;
    // Climbs until the parent is the root: for a window W in a container P in a frame F, current
    // goes W, P, F, and F is returned. The climb is limited to 16 steps. If a window vanishes on
    // the way, XCB_NONE is returned and nothing is remembered.
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        current = tree->parent;
    }
    m_topLevels.insert(window, current);
    return current;
}

// Replaces the snapshot. Requests go out in batches before their replies are read, so a batch
// costs about one round trip instead of one per window. The early returns also go through
// followDamage(), which with no children left gives up the damage objects.
void X11ExclusionScene::update(const QList<quint32> &excluded, const QList<quint32> &shownBefore)
{
    // These are taken and reset before anything can return early, so an update that lists no
    // windows leaves m_drawnKnown false and the next one does not compare itself with an outdated
    // list.
    const bool first = std::exchange(m_firstUpdate, false);
    const QMap<xcb_window_t, QRect> drawnBefore = std::exchange(m_drawn, {});
    const bool drawnKnown = std::exchange(m_drawnKnown, false);
    m_excluded = QRegion();
    m_shownBefore = QRegion();
    m_children.clear();
    m_checkedMapped.clear();
    m_checkedPlaces.clear();
    // Forgets the frames of windows that are no longer excluded, which keeps the cache no larger
    // than the current list.
    for (auto it = m_topLevels.begin(); it != m_topLevels.end();) {
        if (excluded.contains(it.key()))
            ++it;
        else
            it = m_topLevels.erase(it);
    }
    if (excluded.isEmpty()) {
        followDamage();
        return;
    }
    xcb_connection_t *c = m_connection->get();
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, m_connection->root());
    std::vector<xcb_get_window_attributes_cookie_t> mapCookies;
    for (quint32 window : excluded)
        mapCookies.push_back(xcb_get_window_attributes(c, window));
    const xcb_get_property_cookie_t rootPixmapCookie =
        xcb_get_property(c, 0, m_connection->root(), m_rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_selection_owner_cookie_t compositorCookie = xcb_get_selection_owner(c, m_compositorAtom);

    QList<xcb_window_t> children;
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
        if (tree) {
            const xcb_window_t *ids = xcb_query_tree_children(tree.ptr);
            // The server lists children from the bottom of the stack to the top. m_children keeps
            // that order, and uncovered() and paint() rely on it.
            children = QList<xcb_window_t>(ids, ids + xcb_query_tree_children_length(tree.ptr));
        }
    }
    QList<xcb_window_t> viewable;
    for (std::size_t i = 0; i < mapCookies.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, mapCookies[i], nullptr));
        const bool isViewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (isViewable)
            viewable.append(excluded.at(int(i)));
        // Windows that are not viewable are recorded too, so that one mapped later makes
        // placesHeld() answer false.
        m_checkedMapped.append({excluded.at(int(i)), isViewable});
    }
    m_rootPixmap = XCB_NONE;
    {
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(c, rootPixmapCookie, nullptr));
        // Anything but one 32-bit pixmap id leaves m_rootPixmap at XCB_NONE, and the background
        // then counts as unreadable.
        if (property && property->type == XCB_ATOM_PIXMAP && property->format == 32
            && xcb_get_property_value_length(property.ptr) >= 4)
            std::memcpy(&m_rootPixmap, xcb_get_property_value(property.ptr), 4);
    }
    {
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, compositorCookie, nullptr));
        // A compositing manager owns this selection while it runs. paint() blends translucent
        // windows only in that case.
        m_compositorRunning = owner && owner->owner != XCB_NONE;
    }
    if (viewable.isEmpty() || children.isEmpty()) {
        followDamage();
        return;
    }
    QSet<xcb_window_t> excludedTop;
    QSet<xcb_window_t> shownTop;
    // Only top-level windows appear in the stack, so the excluded windows are replaced by the ones
    // that hold them. Two of them in the same frame count once.
    for (xcb_window_t window : std::as_const(viewable)) {
        const xcb_window_t top = topLevelOf(window, children);
        if (top != XCB_NONE)
            excludedTop.insert(top);
        if (top != XCB_NONE && shownBefore.contains(window))
            shownTop.insert(top);
    }

    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    attributeCookies.reserve(std::size_t(children.size()));
    geometryCookies.reserve(std::size_t(children.size()));
    for (xcb_window_t window : std::as_const(children)) {
        attributeCookies.push_back(xcb_get_window_attributes(c, window));
        geometryCookies.push_back(xcb_get_geometry(c, window));
    }
    xcb_get_geometry_cookie_t rootPixmapGeometry {};
    // The reply is collected further down under the same condition, so m_rootPixmap must not
    // change in between.
    if (m_rootPixmap != XCB_NONE)
        rootPixmapGeometry = xcb_get_geometry(c, m_rootPixmap);
    for (int i = 0; i < children.size(); ++i) {
        // Every reply is collected, also after an error, so no cookie is left behind.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[std::size_t(i)], nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookies[std::size_t(i)], nullptr));
        if (!attributes || !geometry)
            continue;
        Child child;
        child.window = children.at(i);
        const int border = geometry->border_width;
        // For a child of the root, x and y are the outer corner of the border, so only the size
        // grows: 10,20 with 300x200 and a border of 1 gives 302x202 still at 10,20.
        child.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        child.visual = attributes->visual;
        child.depth = geometry->depth;
        // An input-only window has no pixels: it neither hides anything nor has a pixmap to draw.
        child.drawn = attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        child.excluded = excludedTop.contains(child.window);
        if (child.excluded && child.drawn) {
            m_excluded += child.rect;
            m_checkedPlaces.append({child.window, child.rect});
        }
        if (child.excluded && child.drawn && shownTop.contains(child.window))
            m_shownBefore += child.rect;
        m_children.push_back(child);
    }
    if (m_rootPixmap != XCB_NONE) {
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, rootPixmapGeometry, nullptr));
        // Only a picture in the root's own format can be drawn as it is.
        if (geometry && geometry->depth == m_connection->screen()->root_depth && geometry->width > 0)
            m_rootPixmapRect = QRect(0, 0, geometry->width, geometry->height);
        else
            m_rootPixmap = XCB_NONE;
    }
    for (const Child &child : m_children) {
        if (child.drawn)
            m_drawn.insert(child.window, child.rect);
    }
    // Set only now that m_drawn is complete, which allows the next update to compare against it.
    m_drawnKnown = true;
    if (first) {
        // Our redirection has just given every window a new pixmap, unless a compositing
        // manager had redirected them long ago.
        if (!m_compositorRunning)
            markCopiedPixmaps([](const Child &) { return true; });
    } else if (drawnKnown) {
        // The server gives a window a new pixmap when it is mapped or resized, not when it moves.
        // So a 300x200 window moved from 0,0 to 50,0 is not marked, but one that grew to 300x220
        // or was not drawn before is.
        markCopiedPixmaps([&drawnBefore](const Child &child) {
            const auto before = drawnBefore.constFind(child.window);
            return before == drawnBefore.cend() || before->size() != child.rect.size();
        });
    }
    followDamage();
}

// Asks again, without waiting, for the states and places that update() recorded. The cookies
// follow the order of the recorded lists and placesHeld() matches them by index, so the check
// belongs to the snapshot it was sent for.
X11ExclusionScene::PlaceCheck X11ExclusionScene::sendPlaceCheck() const
{
    PlaceCheck check;
    xcb_connection_t *c = m_connection->get();
    for (const auto &window : m_checkedMapped)
        check.mapped.push_back(xcb_get_window_attributes(c, window.first));
    for (const auto &place : m_checkedPlaces)
        check.places.push_back(xcb_get_geometry(c, place.first));
    return check;
}

bool X11ExclusionScene::placesHeld(PlaceCheck &check) const
{
    xcb_connection_t *c = m_connection->get();
    // An update() in between may have changed the lists. Different sizes answer false from the
    // start, and the recorded entries, read only while held is true, are then not indexed out of
    // range.
    bool held = check.mapped.size() == std::size_t(m_checkedMapped.size())
        && check.places.size() == std::size_t(m_checkedPlaces.size());
    for (std::size_t i = 0; i < check.mapped.size(); ++i) {
        // Collected even when the answer is already false, so that no reply stays behind in the
        // connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, check.mapped[i], nullptr));
        const bool isViewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (held && isViewable != m_checkedMapped.at(int(i)).second)
            held = false;
    }
    for (std::size_t i = 0; i < check.places.size(); ++i) {
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, check.places[i], nullptr));
        if (!held)
            continue;
        const int border = geometry ? geometry->border_width : 0;
        // A window that is gone gives a null rectangle, which differs from the recorded one, as an
        // X window is at least one pixel wide and high.
        const QRect rect = geometry ? QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border)
                                    : QRect();
        if (rect != m_checkedPlaces.at(int(i)).second)
            held = false;
    }
    // The cookies are spent, and emptying the check keeps them from being waited for twice. Used
    // again, it answers false unless nothing had to be checked.
    check = {};
    return held;
}

// Marks windows whose pixmap cannot be relied on until their owner repaints. Only drawn windows
// that overlap an excluded one matter, so m_excluded and m_children must be complete before the
// call.
void X11ExclusionScene::markCopiedPixmaps(const std::function<bool(const Child &)> &isNew)
{
    xcb_connection_t *c = m_connection->get();
    for (const Child &child : m_children) {
        if (!child.drawn || child.excluded || !m_excluded.intersects(child.rect) || !isNew(child))
            continue;
        m_unpainted.insert(child.window);
        m_askRepaint.insert(child.window);
        // A fresh DAMAGE object reports the window once by itself; the owner's repaint is the
        // report after that.
        m_serverReported.remove(child.window);
        // Dropping the old object makes followDamage() create a new one, so the count of reports
        // starts from the beginning.
        if (const uint32_t damage = m_damages.take(child.window))
            xcb_damage_destroy(c, damage);
    }
}

// Returns the part of the area for which there is no reliable picture. It walks the stack upwards:
// a readable window takes its rectangle out, an unpainted one puts it back, and a window above may
// take it out again. With no background pixmap, a 100x100 area and one readable window over its
// left half, the right 50x100 remain.
QRegion X11ExclusionScene::uncovered(const QRegion &area) const
{
    if (!m_canRead)
        return area;
    QRegion left = m_rootPixmap != XCB_NONE ? QRegion() : area;
    for (const Child &child : m_children) {
        if (!child.drawn || child.excluded || !formatOf(child.visual))
            continue;
        // A pixmap not repainted since it was made shows the excluded windows as they were.
        if (m_unpainted.contains(child.window))
            left += area & child.rect;
        else
            left -= child.rect;
    }
    return left;
}

// origin is the root position that lands on the target's pixel 0,0. Drawing goes from the
// background up, so upper windows cover lower ones. Unpainted windows are drawn as well; it is
// uncovered() that tells where the result cannot be relied on.
void X11ExclusionScene::paint(xcb_drawable_t target, const QPoint &origin, const QRegion &area)
{
    if (!m_canRead || area.isEmpty())
        return;
    xcb_connection_t *c = m_connection->get();
    const xcb_render_picture_t destination = xcb_generate_id(c);
    xcb_render_create_picture(c, destination, target, m_rootFormat, 0, nullptr);
    // Takes root coordinates and turns them into offsets: with origin 100,100, a window at 150,120
    // and a part starting at 160,130, it reads from 10,10 in the source and writes to 60,30 in the
    // target.
    auto draw = [&](xcb_drawable_t source, xcb_render_pictformat_t format, const QPoint &sourceOrigin,
                    const QRegion &part, uint8_t op, bool repeat) {
        const xcb_render_picture_t picture = xcb_generate_id(c);
        const uint32_t repeatValue = XCB_RENDER_REPEAT_NORMAL;
        xcb_render_create_picture(c, picture, source, format, repeat ? XCB_RENDER_CP_REPEAT : 0,
                                  repeat ? &repeatValue : nullptr);
        // The composite request covers the whole bounding box, so the clip is what confines it to
        // the rectangles of the part.
        const std::vector<xcb_rectangle_t> clip = rectangles(part.translated(-origin));
        xcb_render_set_picture_clip_rectangles(c, destination, 0, 0, uint32_t(clip.size()), clip.data());
        const QRect box = part.boundingRect();
        xcb_render_composite(c, op, picture, XCB_NONE, destination, int16_t(box.x() - sourceOrigin.x()),
                             int16_t(box.y() - sourceOrigin.y()), 0, 0, int16_t(box.x() - origin.x()),
                             int16_t(box.y() - origin.y()), uint16_t(box.width()), uint16_t(box.height()));
        xcb_render_free_picture(c, picture);
    };
    // The background is repeated from the root's corner, so a pixmap smaller than the root fills
    // it like tiles.
    if (m_rootPixmap != XCB_NONE)
        draw(m_rootPixmap, m_rootFormat, QPoint(0, 0), area, XCB_RENDER_PICT_OP_SRC, true);
    for (const Child &child : m_children) {
        if (!child.drawn || child.excluded)
            continue;
        const QRegion part = area & child.rect;
        const xcb_render_pictformat_t format = formatOf(child.visual);
        if (part.isEmpty() || !format)
            continue;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        // The name stands for the pixmap the window has at this moment, and a resize replaces it,
        // so it is named anew for each drawing. The request is unchecked: if the window has gone,
        // the errors arrive among the events.
        xcb_composite_name_window_pixmap(c, child.window, pixmap);
        // The server shows a translucent window as it is, alpha dropped; a compositing manager
        // blends it over what lies beneath.
        const uint8_t op = child.depth == 32 && m_compositorRunning ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC;
        // The pixmap includes the border, as child.rect does, so the rectangle's corner is the
        // pixmap's origin.
        draw(pixmap, format, child.rect.topLeft(), part, op, false);
        xcb_free_pixmap(c, pixmap);
    }
    // Nothing is flushed here; the requests leave with the next flush or the next wait for a reply
    // on this connection.
    xcb_render_free_picture(c, destination);
}

// True while a window still waits for its owner's repaint, for at most 150 ms, so an owner that
// never repaints cannot hold things up for longer. The time runs from the redirection, not from
// the marking: windows marked later than that no longer make it true.
bool X11ExclusionScene::settling() const
{
    constexpr qint64 kRepaintWaitMs = 150;
    return m_redirected.isValid() && !m_unpainted.isEmpty() && m_redirected.elapsed() < kRepaintWaitMs;
}

// Brings the damage objects in line with the snapshot: windows that no longer overlap an excluded
// one lose theirs, new ones get one. The test is by rectangle alone, so a window stacked above the
// excluded one is followed too.
void X11ExclusionScene::followDamage()
{
    if (!m_canRead)
        return;
    QSet<xcb_window_t> beneath;
    for (const Child &child : m_children) {
        if (child.drawn && !child.excluded && m_excluded.intersects(child.rect))
            beneath.insert(child.window);
    }
    xcb_connection_t *c = m_connection->get();
    for (auto it = m_damages.begin(); it != m_damages.end();) {
        if (beneath.contains(it.key())) {
            ++it;
            continue;
        }
        xcb_damage_destroy(c, it.value());
        it = m_damages.erase(it);
    }
    // Without its damage followed a window's repaint goes unseen: it is judged afresh should
    // it come beneath again.
    m_unpainted.intersect(beneath);
    m_serverReported.intersect(beneath);
    m_askRepaint.intersect(beneath);
    for (xcb_window_t window : std::as_const(beneath)) {
        if (m_damages.contains(window))
            continue;
        uint8_t event = 0;
        // This level reports once when damage appears and then stays silent until the damage is
        // subtracted. A refused object is not stored, so the next update() tries again.
        if (const uint32_t damage = m_connection->createDamage(window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY, &event)) {
            m_damages.insert(window, damage);
            m_damageEvent = event;
        }
    }
    // The owner may have repainted before its damage was followed: an exposure, asked for now,
    // makes it repaint after.
    for (xcb_window_t window : std::as_const(m_askRepaint)) {
        if (m_damages.contains(window))
            exposeTree(window);
    }
    m_askRepaint.clear();
}

void X11ExclusionScene::exposeTree(xcb_window_t top)
{
    // A window manager's frame is covered by the window it holds: each window of the tree is
    // exposed, as the server does when it maps them. Nothing is drawn (backgrounds are left
    // alone); an input-only window answers with an error, read and dropped with the events.
    xcb_connection_t *c = m_connection->get();
    QList<xcb_window_t> level {top};
    // Goes down level by level, at most four. All requests of a level are sent before a reply is
    // read, so a level costs about one round trip, however many windows it has.
    for (int depth = 0; depth < 4 && !level.isEmpty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (xcb_window_t window : std::as_const(level)) {
            // The 1 asks for Expose events; zero width and height reach to the window's right and
            // bottom edges.
            xcb_clear_area(c, 1, window, 0, 0, 0, 0);
            cookies.push_back(xcb_query_tree(c, window));
        }
        level.clear();
        for (xcb_query_tree_cookie_t cookie : cookies) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr));
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.ptr);
            level.append(QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.ptr)));
        }
    }
    xcb_flush(c);
}

// Returns true only for a report from an object held in m_damages; other events are left to the
// caller.
bool X11ExclusionScene::handleEvent(const xcb_generic_event_t *event)
{
    // m_damageEvent means something only once an object exists, hence the first test. The mask
    // removes the bit that marks events sent by another client.
    if (m_damages.isEmpty() || (event->response_type & 0x7f) != m_damageEvent)
        return false;
    const auto *notify = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
    // A late report from an object already destroyed carries another id than the stored one and is
    // not taken for a repaint.
    if (m_damages.value(notify->drawable, 0) != notify->damage)
        return false;
    if (m_unpainted.contains(notify->drawable)) {
        // The first report is the server's own, for the window it has just mapped again; the
        // owner's repaint comes after it.
        if (m_serverReported.contains(notify->drawable))
            m_unpainted.remove(notify->drawable);
        m_serverReported.insert(notify->drawable);
        // Subtracting lets the object report again, without which the owner's repaint would go
        // unnoticed after the first report. For windows that are not waiting, this is left to
        // rearmDamage().
        xcb_damage_subtract(m_connection->get(), notify->damage, XCB_NONE, XCB_NONE);
    }
    return true;
}

// Empties the damage gathered by all objects, after which each can report once more; until then
// further drawing in those windows stays silent. The requests are only queued, not flushed.
void X11ExclusionScene::rearmDamage()
{
    xcb_connection_t *c = m_connection->get();
    for (uint32_t damage : std::as_const(m_damages))
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
}
