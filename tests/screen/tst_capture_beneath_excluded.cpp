// An excluded window is absent from screen frames: where it lies, the frames show what is
// beneath it, as if it were not mapped. A helper window paints a fixed gradient with an animated
// band through it; the excluded window (pure white, which the helper never paints) covers part
// of both. Run under openbox, with and without a compositing manager.
#include "AnimatedWindow.h"
#include "RecordRig.h"
#include "CaptureTestSupport.h"
#include "ExcludedWindowSupport.h"

#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "values/LayerInfo.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "recording/ZoomEventTracker.h"
#include "screen/CaptureExclusionRegistry.h"
#include "screen/ExcludeFromCapture.h"
#include "screen/X11CompositeCapture.h"
#include "screen/X11ImageCapture.h"
#include "screen/X11ShmCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
const QColor kExcludedColor(255, 255, 255);

// The helper: a gradient that never reaches black or white, and a band of one colour that
// changes at every step.
class GradientWindow : public QRasterWindow
{
public:
    explicit GradientWindow(const QRect &geometry)
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(geometry);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_step;
            update();
        });
    }
    void animate(bool on) { on ? m_timer.start(8) : m_timer.stop(); }
    // The band, in window coordinates.
    QRect band() const { return QRect(width() * 2 / 5, 0, width() / 5, height()); }
    static QColor gradient(int x, int y, const QSize &size)
    {
        return QColor(40 + x * 200 / size.width(), 60 + y * 180 / size.height(), 120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width(); ++x)
                row[x] = gradient(x, y, size()).rgb();
        }
        p.drawImage(0, 0, image);
        const QColor color = QColor::fromHsv((m_step * 37) % 360, 255, 220);
        p.fillRect(band(), color);
        m_recentBands.prepend(color);
        while (m_recentBands.size() > 3)
            m_recentBands.removeLast();
    }

public:
    // The band's colours of the last paints, newest first.
    QList<QColor> recentBands() const { return m_recentBands; }

private:
    QTimer m_timer;
    int m_step = 0;
    QList<QColor> m_recentBands;
};

// The window the X server stacks among the top-level windows: a window manager's frame
// around it, if any.
xcb_window_t topLevelWindow(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t current = xcb_window_t(window);
    for (int i = 0; i < 16; ++i) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        const bool top = !tree || tree->parent == tree->root;
        if (tree && !top)
            current = tree->parent;
        std::free(tree);
        if (top)
            break;
    }
    xcb_disconnect(c);
    return current;
}

// Its rectangle, in root pixels.
QRect topLevelRect(WId window)
{
    return windowRootRect(topLevelWindow(window));
}

// A window whose owner draws only when told to: it never answers the server's requests to
// repaint, as a busy or stalled program does not. Its background is left to the server
// (none), so a new pixmap of it keeps whatever the server put there.
class StalledWindow
{
public:
    explicit StalledWindow(const QRect &rect)
        : m_c(xcb_connect(nullptr, nullptr))
        , m_rect(rect)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, m_window, 0, nullptr);
    }
    ~StalledWindow() { xcb_disconnect(m_c); }

    // Maps it just beneath `sibling` and waits until the server has done so.
    void mapBeneath(xcb_window_t sibling)
    {
        xcb_map_window(m_c, m_window);
        const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        sync();
    }
    void paint(const QColor &colour)
    {
        const uint32_t foreground = colour.rgb() & 0xffffff;
        xcb_change_gc(m_c, m_gc, XCB_GC_FOREGROUND, &foreground);
        const xcb_rectangle_t all {0, 0, uint16_t(m_rect.width()), uint16_t(m_rect.height())};
        xcb_poly_fill_rectangle(m_c, m_window, m_gc, 1, &all);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    QRect m_rect;
    xcb_window_t m_window = XCB_NONE;
    xcb_gcontext_t m_gc = XCB_NONE;
};

bool compositorRunning()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const QByteArray name("_NET_WM_CM_S0");
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
    }
    std::free(atom);
    xcb_disconnect(c);
    return owned;
}

int channelDifference(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

struct Verdict
{
    int median = 0;
    int black = 0;
    int white = 0;
    int samples = 0;
};
} // namespace

class TestCaptureBeneathExcluded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void beneathShows_data();
    void beneathShows();
    void followsMovesResizesAndStacking_data();
    void followsMovesResizesAndStacking();
    void switchedOffShowsAtOnce_data();
    void switchedOffShowsAtOnce();
    void rootPictureShowsBeneath_data();
    void rootPictureShowsBeneath();
    void windowNotRepaintedYetNeverShowsIt_data();
    void windowNotRepaintedYetNeverShowsIt();
    void recordedBarShowsTheAnimation();
    void movingWindowNeverShows_data();
    void movingWindowNeverShows();

private:
    std::unique_ptr<ScreenCapture> makeCapture(const QString &backend);
    // Where the frame's pixel (0, 0) lies in the root window.
    QPoint frameOrigin(const QString &backend) const;
    // Compares the excluded window's rectangle in a frame with what the helper shows there:
    // the band's colour of this very frame (seen above the excluded window), the gradient
    // of the reference frame elsewhere.
    Verdict judge(const CpuFrameData *frame, const QPoint &origin, const QRect &excludedRoot) const;
    void waitForExcludedWindow(bool registered);

    std::unique_ptr<GradientWindow> m_helper;
    std::unique_ptr<QQuickView> m_view;
    ExcludeFromCapture *m_element = nullptr;
    std::unique_ptr<CpuFrameData> m_reference;
    QPoint m_referenceOrigin;
};

void TestCaptureBeneathExcluded::initTestCase()
{
    if (qEnvironmentVariableIntValue("VELREC_COMPOSITOR"))
        QTRY_VERIFY_WITH_TIMEOUT(compositorRunning(), 10000);
}

void TestCaptureBeneathExcluded::init()
{
    if (QByteArray(QTest::currentTestFunction()) == "recordedBarShowsTheAnimation")
        return;
    m_helper = std::make_unique<GradientWindow>(QRect(100, 100, 600, 400));
    m_helper->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_helper.get()));
    m_helper->setPosition(100, 100);

    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    m_view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setColor(kExcludedColor);
    m_view->setGeometry(300, 250, 240, 160);
    m_element = fillWithExcludedRectangle(*m_view, Qt::white);
    QVERIFY(m_element);

    // The reference: the helper alone.
    {
        X11ImageCapture capture;
        FrameCollector frames(&capture);
        QVERIFY(capture.startScreen(0, QRect(), QStringLiteral("reference")));
        QTRY_VERIFY_WITH_TIMEOUT(windowRootRect(m_helper->winId()).topLeft() == QPoint(100, 100), 5000);
        settle(300);
        QVERIFY(frames.waitFor(2));
        m_reference.reset(qobject_cast<CpuFrameData *>(frames.frames.takeLast()));
        m_referenceOrigin = QPoint(0, 0);
    }
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(CaptureExclusionRegistry::instance().isRegistered(m_view.get()));
    m_view->setPosition(300, 250);
    QTRY_VERIFY_WITH_TIMEOUT(topLevelRect(m_view->winId()).intersects(QRect(300, 250, 240, 160)), 5000);
    m_helper->animate(true);
    settle();
}

void TestCaptureBeneathExcluded::cleanup()
{
    m_view.reset();
    m_helper.reset();
    m_reference.reset();
    m_element = nullptr;
}

std::unique_ptr<ScreenCapture> TestCaptureBeneathExcluded::makeCapture(const QString &backend)
{
    std::unique_ptr<ScreenCapture> capture;
    if (backend == QLatin1String("shm"))
        capture = std::make_unique<X11ShmCapture>();
    else if (backend == QLatin1String("image"))
        capture = std::make_unique<X11ImageCapture>();
    else
        capture = std::make_unique<X11CompositeCapture>();
    capture->setCaptureFps(60);
    return capture;
}

QPoint TestCaptureBeneathExcluded::frameOrigin(const QString &backend) const
{
    // A window capture's frame is the helper's own picture.
    return backend == QLatin1String("composite") ? windowRootRect(m_helper->winId()).topLeft() : QPoint(0, 0);
}

Verdict TestCaptureBeneathExcluded::judge(const CpuFrameData *frame, const QPoint &origin, const QRect &excludedRoot) const
{
    const QRect helperRoot = windowRootRect(m_helper->winId());
    const QRect bandRoot = m_helper->band().translated(helperRoot.topLeft());
    const QSize frameSize = frame->buffer()->size();
    // The band's colour in this frame, from a row above the excluded window. A compositing
    // manager puts a window's new picture on the screen a little after the window has it, so
    // beneath the excluded window the band may be a paint or two ahead of the rest of the frame.
    QList<QColor> bands {pixelAt(frame, bandRoot.center().x() - origin.x(), helperRoot.top() + 3 - origin.y())};
    if (qEnvironmentVariableIntValue("VELREC_COMPOSITOR"))
        bands += m_helper->recentBands();
    QList<int> differences;
    Verdict verdict;
    const QRect inside = excludedRoot.adjusted(2, 2, -2, -2) & helperRoot.adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); y += 5) {
        for (int x = inside.left(); x <= inside.right(); x += 5) {
            const QPoint inFrame = QPoint(x, y) - origin;
            if (!QRect(QPoint(0, 0), frameSize).contains(inFrame))
                continue;
            // The band's edges may fall between two pixels of the helper's scaling.
            if (std::abs(x - bandRoot.left()) < 2 || std::abs(x - bandRoot.right()) < 2)
                continue;
            const QColor seen = pixelAt(frame, inFrame.x(), inFrame.y());
            int difference = 255;
            if (bandRoot.contains(x, y)) {
                for (const QColor &band : std::as_const(bands))
                    difference = std::min(difference, channelDifference(seen, band));
            } else {
                difference = channelDifference(seen, pixelAt(m_reference.get(), x - m_referenceOrigin.x(),
                                                             y - m_referenceOrigin.y()));
            }
            differences.append(difference);
            verdict.black += seen == QColor(0, 0, 0);
            verdict.white += seen == kExcludedColor;
        }
    }
    verdict.samples = int(differences.size());
    if (!differences.isEmpty()) {
        std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
        verdict.median = differences.at(differences.size() / 2);
    }
    return verdict;
}

void TestCaptureBeneathExcluded::beneathShows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
    QTest::newRow("GetImage") << QStringLiteral("image");
    QTest::newRow("Composite window") << QStringLiteral("composite");
}

void TestCaptureBeneathExcluded::beneathShows()
{
    QFETCH(QString, backend);
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    const QRect excluded = topLevelRect(m_view->winId());
    const QPoint origin = frameOrigin(backend);
    QVERIFY(excluded.intersects(windowRootRect(m_helper->winId())));
    int judged = 0;
    QStringList failures;
    connect(capture.get(), &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        std::unique_ptr<FrameData> owned(frame);
        if (judged >= 100)
            return;
        const Verdict v = judge(qobject_cast<CpuFrameData *>(frame), origin, excluded);
        ++judged;
        if (v.samples < 500 || v.median > 2 || v.black > 0 || v.white > 0)
            failures << QStringLiteral("frame %1: median %2, black %3, white %4 of %5")
                            .arg(judged)
                            .arg(v.median)
                            .arg(v.black)
                            .arg(v.white)
                            .arg(v.samples);
    });
    const bool started = backend == QLatin1String("composite") ? capture->startWindow(m_helper->winId(), QStringLiteral("x"))
                                                              : capture->startScreen(0, QRect(), QStringLiteral("x"));
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(judged >= 100, 20000);
    capture->stop();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

void TestCaptureBeneathExcluded::followsMovesResizesAndStacking_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
    QTest::newRow("GetImage") << QStringLiteral("image");
}

void TestCaptureBeneathExcluded::followsMovesResizesAndStacking()
{
    QFETCH(QString, backend);
    // A window of ours that is not excluded, partly over the excluded one: it shows where it
    // covers it.
    PatternWindow cover(QRect(440, 320, 120, 100), QColor(20, 200, 20));
    cover.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    // Frames are judged as they come, against where the excluded window is after the last change.
    QRect excluded;
    int sinceChange = 0;
    QStringList failures;
    std::unique_ptr<CpuFrameData> last;
    connect(capture.get(), &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        last.reset(qobject_cast<CpuFrameData *>(frame));
        // The first frame after a change may still show the window's old place.
        if (++sinceChange < 2 || excluded.isEmpty())
            return;
        const Verdict v = judge(last.get(), QPoint(0, 0), excluded);
        if (v.white > 0 || v.median > 2)
            failures << QStringLiteral("frame %1 after the change: white %2, black %3, median %4 of %5")
                            .arg(sinceChange)
                            .arg(v.white)
                            .arg(v.black)
                            .arg(v.median)
                            .arg(v.samples);
    });
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));

    // Frames come as fast as the X server answers; a loaded machine can hold it up for long.
    auto changeAndCheck = [&](const char *what, const std::function<void()> &change, const QRect &expected) {
        excluded = QRect();
        change();
        // Where the server has the window now (a window manager may add a frame).
        QTRY_VERIFY_WITH_TIMEOUT(topLevelRect(m_view->winId()).contains(expected.center()), 5000);
        excluded = topLevelRect(m_view->winId());
        sinceChange = 0;
        QTRY_VERIFY_WITH_TIMEOUT(sinceChange >= 8, 20000);
        QVERIFY2(failures.isEmpty(), qPrintable(QLatin1String(what) + QLatin1Char(' ') + failures.mid(0, 3).join(QLatin1Char('\n'))));
    };
    changeAndCheck("moved", [&] { m_view->setPosition(200, 180); }, QRect(200, 180, 240, 160));
    changeAndCheck("resized", [&] { m_view->resize(300, 200); }, QRect(200, 180, 300, 200));
    changeAndCheck("lowered and raised", [&] {
        m_view->lower();
        m_view->raise();
    }, QRect(200, 180, 300, 200));

    excluded = QRect();
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.setPosition(440, 320);
    cover.raise();
    QTRY_VERIFY_WITH_TIMEOUT(windowRootRect(cover.winId()).intersects(topLevelRect(m_view->winId())), 5000);
    settle();
    const QRect overlap = windowRootRect(cover.winId()) & topLevelRect(m_view->winId());
    sinceChange = 0;
    QTRY_VERIFY_WITH_TIMEOUT(sinceChange >= 3, 20000);
    QCOMPARE(pixelAt(last.get(), overlap.center().x(), overlap.center().y()), QColor(20, 200, 20));
}

void TestCaptureBeneathExcluded::movingWindowNeverShows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
    QTest::newRow("GetImage") << QStringLiteral("image");
}

// An excluded window dragged about (here faster than frames are read) never shows in a frame:
// a frame read while it moved away from where the capture had just found it is not handed on,
// and the screen is read again at once.
void TestCaptureBeneathExcluded::movingWindowNeverShows()
{
    QFETCH(QString, backend);
    // A compositor draws a moved window at its new place a frame or more after the server has
    // it there, and what the screen shows meanwhile is not the server's to tell.
    if (qEnvironmentVariableIntValue("VELREC_COMPOSITOR"))
        QSKIP("a compositor shows a window's moves late, which the capture cannot see");
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    const QRect helperRoot = windowRootRect(m_helper->winId());
    int frames = 0;
    QStringList failures;
    connect(capture.get(), &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        std::unique_ptr<FrameData> owned(frame);
        auto *cpu = qobject_cast<CpuFrameData *>(frame);
        // The helper's gradient and band are never white; the excluded window is.
        int white = 0;
        for (int y = helperRoot.top() + 4; y < helperRoot.bottom() - 4; y += 4) {
            for (int x = helperRoot.left() + 4; x < helperRoot.right() - 4; x += 4)
                white += pixelAt(cpu, x, y) == kExcludedColor;
        }
        ++frames;
        if (white > 0)
            failures << QStringLiteral("frame %1: %2 white samples").arg(frames).arg(white);
    });
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 1, 5000);
    QElapsedTimer moving;
    moving.start();
    // Never back to a place it stood at: a window that left and came back between two of the
    // capture's questions cannot be told from one that stood still.
    for (int step = 0; moving.elapsed() < 1500 && step < 400; ++step) {
        m_view->setPosition(120 + step, 150 + (step % 2) * 30);
        QTest::qWait(7);
    }
    // Once it stands still, frames come again.
    const int beforeStill = frames;
    qInfo("frames while moving: %d in %lld ms", beforeStill, qlonglong(moving.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(frames >= beforeStill + 3, 5000);
    capture->stop();
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 frames show the excluded window: %3")
                                                .arg(failures.size()).arg(frames).arg(failures.mid(0, 3).join(QStringLiteral("; ")))));
}

void TestCaptureBeneathExcluded::switchedOffShowsAtOnce_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
    QTest::newRow("GetImage") << QStringLiteral("image");
}

void TestCaptureBeneathExcluded::switchedOffShowsAtOnce()
{
    QFETCH(QString, backend);
    m_helper->animate(false);
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    FrameCollector frames(capture.get(), 4);
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));
    QVERIFY(frames.waitFor(1));
    const QRect excluded = topLevelRect(m_view->winId());
    QCOMPARE(judge(frames.latest(), QPoint(0, 0), excluded).white, 0);

    // A still screen: the MIT-SHM back-end delivers a frame only because the exclusion changed,
    // and the very next frame shows the window.
    m_element->setProperty("enabled", false);
    QVERIFY(frames.waitFor(1));
    QVERIFY(judge(frames.latest(), QPoint(0, 0), excluded).white > 500);

    m_element->setProperty("enabled", true);
    QVERIFY(frames.waitFor(1));
    QCOMPARE(judge(frames.latest(), QPoint(0, 0), excluded).white, 0);
}

void TestCaptureBeneathExcluded::rootPictureShowsBeneath_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
    QTest::newRow("GetImage") << QStringLiteral("image");
}

void TestCaptureBeneathExcluded::rootPictureShowsBeneath()
{
    QFETCH(QString, backend);
    // A desktop picture published as wallpaper tools do; the root window itself stays black.
    const QColor wallpaper(90, 30, 160);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const auto closeConnection = qScopeGuard([c] { xcb_disconnect(c); });
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, picture, screen->root, screen->width_in_pixels, screen->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t foreground = wallpaper.rgb() & 0xffffff;
    xcb_create_gc(c, gc, picture, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all {0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(c, picture, gc, 1, &all);
    const QByteArray name("_XROOTPMAP_ID");
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, property, XCB_ATOM_PIXMAP, 32, 1, &picture);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const auto dropProperty = qScopeGuard([&] {
        xcb_delete_property(c, screen->root, property);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    });

    // Over the bare desktop, away from the helper.
    m_view->setPosition(1300, 650);
    QTRY_VERIFY_WITH_TIMEOUT(topLevelRect(m_view->winId()).contains(QPoint(1420, 730)), 5000);
    const QRect excluded = topLevelRect(m_view->winId());
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    FrameCollector frames(capture.get());
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));
    QVERIFY(frames.waitFor(2));
    int matching = 0;
    int samples = 0;
    for (int y = excluded.top() + 2; y < excluded.bottom() - 1; y += 9) {
        for (int x = excluded.left() + 2; x < excluded.right() - 1; x += 9) {
            ++samples;
            matching += channelDifference(pixelAt(frames.latest(), x, y), wallpaper) <= 2;
        }
    }
    QCOMPARE(matching, samples);
}

void TestCaptureBeneathExcluded::windowNotRepaintedYetNeverShowsIt_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("mappedWhileCapturing");
    QTest::newRow("MIT-SHM, beneath from the start") << QStringLiteral("shm") << false;
    QTest::newRow("GetImage, beneath from the start") << QStringLiteral("image") << false;
    QTest::newRow("MIT-SHM, mapped while capturing") << QStringLiteral("shm") << true;
    QTest::newRow("GetImage, mapped while capturing") << QStringLiteral("image") << true;
}

void TestCaptureBeneathExcluded::windowNotRepaintedYetNeverShowsIt()
{
    QFETCH(QString, backend);
    QFETCH(bool, mappedWhileCapturing);
    // The server makes a window's pixmap from what the screen shows, the excluded window too:
    // when capture first redirects the windows, and when a window is mapped while they are
    // redirected. Until its owner repaints, that copy must not stand for what lies beneath.
    const QColor own(30, 200, 200);
    const QRect excluded = topLevelRect(m_view->winId());
    StalledWindow stalled(excluded.adjusted(-40, -40, 40, 40));
    if (!mappedWhileCapturing) {
        stalled.mapBeneath(topLevelWindow(m_view->winId()));
        stalled.paint(own);
    }
    std::unique_ptr<ScreenCapture> capture = makeCapture(backend);
    int judged = 0;
    QStringList failures;
    std::unique_ptr<CpuFrameData> last;
    connect(capture.get(), &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        last.reset(qobject_cast<CpuFrameData *>(frame));
        ++judged;
        const Verdict v = judge(last.get(), QPoint(0, 0), excluded);
        if (v.white > 0)
            failures << QStringLiteral("frame %1: white %2 of %3").arg(judged).arg(v.white).arg(v.samples);
    });
    QVERIFY(capture->startScreen(0, QRect(), QStringLiteral("x")));
    QTRY_VERIFY_WITH_TIMEOUT(judged >= 10, 10000);
    if (mappedWhileCapturing) {
        stalled.mapBeneath(topLevelWindow(m_view->winId()));
        const int before = judged;
        QTRY_VERIFY_WITH_TIMEOUT(judged >= before + 10, 10000);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));

    // Once the owner draws, its own picture shows beneath the excluded window.
    stalled.paint(own);
    QTRY_VERIFY_WITH_TIMEOUT(last && channelDifference(pixelAt(last.get(), excluded.center().x(), excluded.center().y()), own) <= 2,
                             5000);
    capture->stop();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
}

void TestCaptureBeneathExcluded::recordedBarShowsTheAnimation()
{
    QTemporaryDir folder;
    // A full-screen picture that changes every paint.
    AnimatedWindow stripe(movingStripe(120));
    stripe.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    stripe.setGeometry(QGuiApplication::primaryScreen()->geometry());
    stripe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stripe));

    // The recording bar: our own window, excluded from capture, over the animation.
    QQuickView bar;
    bar.engine()->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    bar.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    bar.setResizeMode(QQuickView::SizeRootObjectToView);
    bar.setGeometry(600, 40, 400, 60);
    bar.setColor(kExcludedColor);
    QVERIFY(fillWithExcludedRectangle(bar, Qt::white));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(CaptureExclusionRegistry::instance().isRegistered(&bar));
    const QRect barRect = topLevelRect(bar.winId());
    QVERIFY(!barRect.isEmpty());

    LayerManager layers;
    layers.setRecordFps(30);
    ZoomEventTracker tracker;
    tracker.initialize();
    tracker.startTracking();
    HistoryListModel history;
    history.setStoragePath(folder.filePath(QStringLiteral("history")));
    RecordController controller;
    wireRecordController(controller, layers, tracker, history, nullptr, folder.filePath(QStringLiteral("Recordings")));
    QVERIFY(layers.addScreenLayer(0, QString(), QJSValue(), QJSValue()));
    const QString layerId = layers.layerListModel()->layerInfoAt(0)->layerId();
    QVERIFY(controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
    QTRY_VERIFY_WITH_TIMEOUT(controller.currentTimestamp() >= 3000, 15000);
    QJSEngine engine;
    QJSValue onSuccess = engine.evaluate(QStringLiteral("var path; (function(p) { path = p; })"));
    controller.stopRecord(onSuccess, QJSValue());
    QTRY_VERIFY_WITH_TIMEOUT(engine.globalObject().property(QStringLiteral("path")).isString(), 60000);
    RecordMetadata project;
    QVERIFY(project.load(engine.globalObject().property(QStringLiteral("path")).toString()));
    QString video = project.layerVideoPaths.value(layerId);
    if (QFileInfo(video).isRelative())
        video = QDir(project.assetPath()).filePath(video);
    QVERIFY2(QFileInfo::exists(video), qPrintable(video));

    // The bar's area of every frame, a pixel per 10 x 10 of it.
    const QSize cells(barRect.width() / 10, barRect.height() / 10);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video, QStringLiteral("-vf"),
                  QStringLiteral("crop=%1:%2:%3:%4,scale=%5:%6:flags=area")
                      .arg(barRect.width())
                      .arg(barRect.height())
                      .arg(barRect.x())
                      .arg(barRect.y())
                      .arg(cells.width())
                      .arg(cells.height()),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                  QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    const int frameBytes = cells.width() * cells.height() * 3;
    QVERIFY(pixels.size() >= frameBytes * 60);
    int whitish = 0;
    int stripeFrames = 0;
    int blueFrames = 0;
    for (int offset = 0; offset + frameBytes <= pixels.size(); offset += frameBytes) {
        bool stripeSeen = false;
        bool blueSeen = false;
        for (int i = offset; i < offset + frameBytes; i += 3) {
            const int r = uchar(pixels[i]);
            const int g = uchar(pixels[i + 1]);
            const int b = uchar(pixels[i + 2]);
            whitish += r > 225 && g > 225 && b > 225;
            stripeSeen = stripeSeen || (r > 200 && g > 160 && b < 90);
            blueSeen = blueSeen || (r < 60 && g < 90 && b > 90);
        }
        stripeFrames += stripeSeen;
        blueFrames += blueSeen;
    }
    // Never the bar; the stripe passes through its area and leaves it again.
    QCOMPARE(whitish, 0);
    QVERIFY2(stripeFrames > 3 && blueFrames > 3, qPrintable(QStringLiteral("%1 %2").arg(stripeFrames).arg(blueFrames)));
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestCaptureBeneathExcluded test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_beneath_excluded.moc"
