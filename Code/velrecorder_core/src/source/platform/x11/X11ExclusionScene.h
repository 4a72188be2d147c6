#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QRegion>
#include <QElapsedTimer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>

class X11Connection;

// What the screen would show without our excluded windows. Every top-level window is
// redirected (automatically, so the screen looks as before, and alongside a compositing
// manager's own redirection), which keeps each window's pixels in a pixmap of its own also
// where an excluded window covers it. update() asks where the excluded windows are and what
// lies under them; paint() makes the server draw that, in stacking order, into a drawable
// (a frame's pixmap or a scratch pixmap). The root window's damage does not see changes under
// an excluded window, so the windows beneath get DAMAGE objects of their own.
class X11ExclusionScene
{
public:
    explicit X11ExclusionScene(X11Connection *connection);
    ~X11ExclusionScene();

    X11ExclusionScene(const X11ExclusionScene &) = delete;
    X11ExclusionScene &operator=(const X11ExclusionScene &) = delete;

    // Whether windows' pixels can be read here (Composite 0.2 and RENDER); without, paint()
    // draws nothing and everything excluded is left to the caller.
    bool canReadWindows() const { return m_canRead; }

    // Where the excluded windows (X ids; a window managed by a window manager counts with its
    // frame) are and which windows lie in their rectangles. No request when `excluded` is
    // empty, else two round trips. `shownBefore`: those of them that earlier frames show.
    void update(const QList<quint32> &excluded, const QList<quint32> &shownBefore = {});
    // The rectangles of the mapped excluded windows, in root-window pixels.
    const QRegion &excludedArea() const { return m_excluded; }
    // The part of it that earlier frames show the excluded windows in.
    const QRegion &shownBeforeArea() const { return m_shownBefore; }
    // The part of `area` (root pixels) that no readable window or root picture covers, or
    // where the topmost window still holds a copy of the screen (see settling()).
    QRegion uncovered(const QRegion &area) const;
    // Sends the drawing of what lies under `area` (root pixels) into `target`, a drawable of
    // the root's depth whose (0, 0) lies at `origin` of the root window. Nothing waits here.
    void paint(xcb_drawable_t target, const QPoint &origin, const QRegion &area);

    // A window's new pixmap starts as a copy of the screen, excluded windows included: right
    // after the first redirection, and whenever a window is mapped or resized while redirected.
    // Until its owner repaints it (asked for at once), such a window beneath the excluded area
    // counts as uncovered there. Right after the first redirection frames wait for those
    // repaints, at most a few ticks.
    bool settling() const;

    // Sent after a frame's pixels are asked for, and answered after them: where the excluded
    // windows stood when the pixels were read.
    struct PlaceCheck
    {
        std::vector<xcb_get_window_attributes_cookie_t> mapped;
        std::vector<xcb_get_geometry_cookie_t> places;
    };
    PlaceCheck sendPlaceCheck() const;
    // False when an excluded window came, went, moved or changed size after update() looked:
    // pixels read then may show it outside the area left out. Collects every reply.
    bool placesHeld(PlaceCheck &check) const;

    // An event read from the connection: true when it was the damage report of a window
    // beneath the excluded area.
    bool handleEvent(const xcb_generic_event_t *event);
    // Makes the windows beneath report their next change (before their pixels are read).
    void rearmDamage();

private:
    struct Child
    {
        xcb_window_t window = XCB_NONE;
        QRect rect; // border included, as the window's pixmap
        xcb_visualid_t visual = 0;
        uint8_t depth = 0;
        bool drawn = false; // mapped InputOutput window
        bool excluded = false;
    };

    void queryFormats();
    xcb_window_t topLevelOf(xcb_window_t window, const QList<xcb_window_t> &children);
    xcb_render_pictformat_t formatOf(xcb_visualid_t visual) const;
    // Marks the windows beneath the excluded area whose pixmaps `isNew` tells are new.
    void markCopiedPixmaps(const std::function<bool(const Child &)> &isNew);
    void followDamage();
    // Asks the owners of a top-level window and of the windows in it to repaint them.
    void exposeTree(xcb_window_t top);

    X11Connection *m_connection;
    bool m_canRead = false;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_rootPixmapAtom = XCB_NONE;
    xcb_atom_t m_compositorAtom = XCB_NONE;
    QMap<xcb_visualid_t, xcb_render_pictformat_t> m_formats;
    xcb_render_pictformat_t m_rootFormat = 0;

    std::vector<Child> m_children; // bottom first
    QList<QPair<xcb_window_t, bool>> m_checkedMapped; // excluded windows, and viewable at update()
    QList<QPair<xcb_window_t, QRect>> m_checkedPlaces; // their drawn top-level windows
    QRegion m_excluded;
    QRegion m_shownBefore;
    xcb_pixmap_t m_rootPixmap = XCB_NONE; // the desktop picture wallpaper tools publish
    QRect m_rootPixmapRect;
    bool m_compositorRunning = false;
    QMap<xcb_window_t, xcb_window_t> m_topLevels; // excluded window -> its top-level window
    QMap<xcb_window_t, uint32_t> m_damages;         // window beneath -> its DAMAGE object
    QElapsedTimer m_redirected;                     // running while windows may still repaint
    QSet<xcb_window_t> m_unpainted;                 // beneath, not drawn since its pixmap was made
    QSet<xcb_window_t> m_serverReported;
    QSet<xcb_window_t> m_askRepaint;                // newly unpainted: asked once their damage is followed
    QMap<xcb_window_t, QRect> m_drawn;              // mapped windows of the last update
    bool m_drawnKnown = false;                      // whether that update listed the windows
    bool m_firstUpdate = true;
};
