// The window list and the hovered window against a real X server: windows made by the test with
// the properties other programs set, managed by openbox (the bare-server case runs without it),
// pointer moves and window moves through xdotool.
#include "TestWindows.h"

#include "platform/x11/X11WindowSystem.h"
#include "values/WindowInfo.h"
#include "windows/WindowEnumeration.h"
#include "windows/WindowHoverTracker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Checks window listing, descriptions and hover tracking on live X windows. A test fills a Spec,
// creates the window and polls with the QTRY macros until the list contains it, because the server
// and window manager act in their own time; only then does it read order, geometry or pictures.
// The window system and the window maker are opened once in initTestCase and shared by all tests,
// while cleanup destroys the windows after each. Helper processes lend windows a foreign pid. The
// hover tests give the tracker a connection of its own and poll it by hand.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // True only for a normal exit with code 0 within ten seconds; a missing program, a crash or a
    // timeout gives false.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A process of another program, whose pid the test's windows can name as their owner.
struct ForeignProcess
{
    QProcess process;
    explicit ForeignProcess(const QString &program = QStringLiteral("sleep"))
    {
        process.start(program, {QStringLiteral("600")});
        // The pid is 0 until the process has started, and /proc/<pid>/exe names the program only
        // from then on.
        process.waitForStarted();
    }
    ~ForeignProcess()
    {
        process.kill();
        // Waits for the end as well, because a QProcess destroyed while its program runs prints a
        // warning.
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
    QString folder() const { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid()))).absolutePath(); }
};

QPoint centre(const QRect &rect)
{
    return rect.center();
}
} // namespace

class TestWindows_ : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listsTitlesClassesAndProcesses();
    void rejects_data();
    void rejects();
    void orderFollowsStacking();
    void halfOffScreenWindow();
    void iconScaledTo256();
    void iconValues_data();
    void iconValues();
    void hostileIconGivesNoIcon();
    void coveredWindowSnapshotShowsItsOwnColour();
    void bareServerListsByQueryTree();
    void hoverFollowsWindows();
    void hoverSeesAWindowMovedUnderTheCursor();

private:
    // Asks for the list anew at each call, so it can be polled by the QTRY macros. With the
    // default exclusion the test's own windows count as listed too.
    bool listed(xcb_window_t window, const WindowSystem::Exclusion &exclusion = {})
    {
        return m_system->capturableWindows(exclusion).contains(window);
    }

    std::unique_ptr<X11WindowSystem> m_system;
    std::unique_ptr<TestWindows> m_windows;
};

void TestWindows_::initTestCase()
{
    // Opened first: windows made afterwards are redirected from their start.
    m_system = X11WindowSystem::open();
    QVERIFY(m_system);
    m_windows = std::make_unique<TestWindows>();
    QVERIFY(m_windows->ready());
}

// Runs after each test and each data row, also when a failed check left the test early, so the
// tests need not destroy their windows themselves.
void TestWindows_::cleanup()
{
    m_windows->destroyAll();
}

void TestWindows_::listsTitlesClassesAndProcesses()
{
    // Has to outlive the listing below: the process name is looked up from a pid that must still
    // be running.
    ForeignProcess sleeper;
    TestWindows::Spec foreign;
    // The check mark lies outside Latin-1, so the title survives only if it is read as UTF-8.
    foreign.title = QStringLiteral("Alpha ✓ window");
    foreign.instance = QStringLiteral("alpha");
    foreign.windowClass = QStringLiteral("AlphaClass");
    foreign.pid = sleeper.pid();
    const xcb_window_t a = m_windows->create(foreign);
    TestWindows::Spec ownerless;
    ownerless.rect = QRect(600, 300, 300, 200);
    ownerless.title = QStringLiteral("Beta");
    ownerless.windowClass = QStringLiteral("BetaClass");
    const xcb_window_t b = m_windows->create(ownerless); // no _NET_WM_PID: its client's pid
    QTRY_VERIFY(listed(a) && listed(b));

    // The exclusion is left empty because window b belongs to this very process and must appear.
    const QList<WindowInfo *> infos = WindowEnumeration::listWindows(*m_system, {});
    QString aTitle, aClass, aProcess, bProcess;
    for (const WindowInfo *info : infos) {
        if (info->hwnd() == qlonglong(a)) {
            aTitle = info->title();
            aClass = info->className();
            aProcess = info->processName();
        } else if (info->hwnd() == qlonglong(b)) {
            bProcess = info->processName();
        }
    }
    // The values were copied out first: a failing QCOMPARE returns from the test, and the list
    // would then be leaked.
    qDeleteAll(infos);
    QCOMPARE(aTitle, foreign.title);
    QCOMPARE(aClass, QStringLiteral("AlphaClass"));
    QCOMPARE(aProcess, QStringLiteral("sleep"));
    // Window b names no pid, so its owner is found from the X client that made it, which is this
    // test program.
    QCOMPARE(bProcess, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void TestWindows_::rejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("normal 300 x 200") << "normal" << true;
    // Together with the next two rows this fixes the smallest size: 99 wide or 49 high is refused,
    // exactly 100 x 50 is accepted.
    QTest::newRow("99 x 600") << "narrow" << false;
    QTest::newRow("300 x 49") << "low" << false;
    QTest::newRow("100 x 50") << "smallest" << true;
    QTest::newRow("minimised") << "minimised" << false;
    QTest::newRow("dock") << "dock" << false;
    QTest::newRow("desktop") << "desktop" << false;
    QTest::newRow("utility") << "utility" << false;
    QTest::newRow("dialog") << "dialog" << true;
    QTest::newRow("skip taskbar") << "skip-taskbar" << false;
    QTest::newRow("other desktop") << "other-desktop" << false;
    // This row names our pid in the property, the next one leaves the property out. Both must be
    // recognised as ours.
    QTest::newRow("own process") << "own-pid" << false;
    QTest::newRow("own process without _NET_WM_PID") << "own-client" << false;
    QTest::newRow("program folder") << "program-folder" << false;
    QTest::newRow("transient undecorated") << "transient-undecorated" << false;
    QTest::newRow("transient decorated") << "transient-decorated" << true;
}

void TestWindows_::rejects()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    ForeignProcess sleeper;
    xcb_ewmh_connection_t &ewmh = m_windows->ewmh();
    TestWindows::Spec spec;
    spec.pid = sleeper.pid();
    WindowSystem::Exclusion exclusion;
    exclusion.processId = QCoreApplication::applicationPid();
    // Canonical, because the exe links under /proc give paths with symbolic links already
    // resolved.
    exclusion.programFolder = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    if (kind == QLatin1String("narrow"))
        spec.rect.setSize({99, 600});
    else if (kind == QLatin1String("low"))
        spec.rect.setSize({300, 49});
    else if (kind == QLatin1String("smallest"))
        spec.rect.setSize({100, 50});
    else if (kind == QLatin1String("dock"))
        spec.types = {ewmh._NET_WM_WINDOW_TYPE_DOCK};
    else if (kind == QLatin1String("desktop"))
        spec.types = {ewmh._NET_WM_WINDOW_TYPE_DESKTOP};
    else if (kind == QLatin1String("utility"))
        spec.types = {ewmh._NET_WM_WINDOW_TYPE_UTILITY};
    else if (kind == QLatin1String("dialog"))
        spec.types = {ewmh._NET_WM_WINDOW_TYPE_DIALOG};
    else if (kind == QLatin1String("skip-taskbar"))
        spec.states = {ewmh._NET_WM_STATE_SKIP_TASKBAR};
    else if (kind == QLatin1String("other-desktop"))
        spec.desktop = 1;
    else if (kind == QLatin1String("own-pid"))
        spec.pid = QCoreApplication::applicationPid();
    else if (kind == QLatin1String("own-client"))
        spec.pid = -1;
    // A program of our own folder: a copy of sleep in a folder standing for the program's.
    QTemporaryDir programFolder;
    // Declared after the folder, so the process is killed before the folder holding its program is
    // removed.
    std::unique_ptr<ForeignProcess> sibling;
    if (kind == QLatin1String("program-folder")) {
        const QString copy = programFolder.filePath(QStringLiteral("helper"));
        QVERIFY(QFile::copy(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(sleeper.pid())), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
        // Started from the copy, so its exe link points into the temporary folder.
        sibling = std::make_unique<ForeignProcess>(copy);
        spec.pid = sibling->pid();
        // Only this row moves the excluded folder. The original sleep lies outside it, so the
        // witness window is still accepted.
        exclusion.programFolder = QFileInfo(programFolder.path()).canonicalFilePath();
    }
    if (kind.startsWith(QLatin1String("transient"))) {
        TestWindows::Spec owner;
        owner.rect = QRect(900, 600, 300, 200);
        owner.pid = sleeper.pid();
        // The owner is created first, as the window under test needs its id. Both transient rows
        // share this setup, so the decoration alone decides between them.
        spec.transientFor = m_windows->create(owner);
        spec.undecorated = kind == QLatin1String("transient-undecorated");
    }
    // A window that the rules would accept, made alongside: once it is listed, the window
    // manager has handled both.
    TestWindows::Spec witnessSpec;
    witnessSpec.rect = QRect(1300, 100, 300, 200);
    witnessSpec.pid = sleeper.pid();
    const xcb_window_t window = m_windows->create(spec);
    if (kind == QLatin1String("minimised")) {
        // The window must be mapped before it can be minimised; the witness follows only after
        // that.
        QVERIFY(m_windows->waitViewable(window));
        QVERIFY(xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window)}));
    }
    const xcb_window_t witness = m_windows->create(witnessSpec);
    QTRY_VERIFY(listed(witness, exclusion));
    // An accepted window may still be on its way, so it is polled. A refused one is checked once,
    // after the witness: polling for its absence would succeed at once, even before the manager
    // had mapped it.
    if (accepted)
        QTRY_VERIFY(listed(window, exclusion));
    else
        QVERIFY(!listed(window, exclusion));
}

void TestWindows_::orderFollowsStacking()
{
    ForeignProcess sleeper;
    QList<xcb_window_t> made;
    for (int i = 0; i < 3; ++i) {
        TestWindows::Spec spec;
        spec.rect = QRect(100 + 150 * i, 100 + 100 * i, 300, 200);
        spec.pid = sleeper.pid();
        made << m_windows->create(spec);
        // Waiting for each window before making the next keeps the stacking order equal to the
        // order of creation.
        QTRY_VERIFY(listed(made.last()));
    }
    // Keeps the order of the full list but drops windows the test did not make, so others on the
    // display cannot disturb the comparison.
    auto order = [&] {
        QList<xcb_window_t> ours;
        for (quint64 window : m_system->capturableWindows({})) {
            if (made.contains(xcb_window_t(window)))
                ours << xcb_window_t(window);
        }
        return ours;
    };
    // The topmost window comes first, so the last one made leads.
    QTRY_COMPARE(order(), (QList<xcb_window_t> {made[2], made[1], made[0]}));
    QVERIFY(xdotool({QStringLiteral("windowraise"), QString::number(made[0])}));
    // Raising the lowest window puts it in front; the other two keep their order.
    QTRY_COMPARE(order(), (QList<xcb_window_t> {made[0], made[2], made[1]}));
}

void TestWindows_::halfOffScreenWindow()
{
    ForeignProcess sleeper;
    const QList<QRect> screens = m_system->screenRects();
    QVERIFY(!screens.isEmpty());
    const QRect screen = screens.first();
    TestWindows::Spec spec;
    // QRect::right() is the last column inside, hence the + 1. On a screen 1920 wide starting at 0
    // the window starts at 1720 and reaches column 2119, half of it outside.
    spec.rect = QRect(screen.right() + 1 - 200, 300, 400, 300);
    spec.pid = sleeper.pid();
    const xcb_window_t window = m_windows->create(spec);
    QTRY_VERIFY(listed(window));
    // The checks use the rectangle as managed, since a frame can make it differ from the one asked
    // for.
    const QRect outer = m_system->windowRect(window);
    QVERIFY2(outer.right() > screen.right(), "the window reaches past the screen's right edge");

    const QList<WindowInfo *> infos = WindowEnumeration::listWindows(*m_system, {});
    const WindowInfo *info = nullptr;
    for (const WindowInfo *candidate : infos) {
        if (candidate->hwnd() == qlonglong(window))
            info = candidate;
    }
    QVERIFY(info);
    QCOMPARE(info->screenIndex(), 0);
    QCOMPARE(info->x(), outer.left() - screen.left());
    QCOMPARE(info->globalX(), outer.left());
    // The width is cut at the screen's edge: with an outer left of 1720 on a screen ending at 1919
    // it is 200. The height stays whole, as nothing hangs over the bottom.
    QCOMPARE(info->width(), screen.right() + 1 - outer.left());
    QCOMPARE(info->height(), outer.height());
    qDeleteAll(infos);
}

void TestWindows_::iconScaledTo256()
{
    TestWindows::Spec spec;
    // The property is a run of entries, each a width, a height and then its pixels. The largest
    // stands in the middle, so taking simply the first or the last would give the wrong colour.
    QList<uint32_t> icon = TestWindows::squareIcon(16, 0xff0000ffu);
    icon += TestWindows::squareIcon(32, 0xff00ff00u);
    icon += TestWindows::squareIcon(24, 0xffff0000u);
    spec.icon = icon;
    const xcb_window_t window = m_windows->create(spec);
    const QImage image = m_system->describe(window).icon;
    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(image.pixel(128, 128), 0xff00ff00u); // the 32 x 32 one, the largest
}

void TestWindows_::iconValues_data()
{
    QTest::addColumn<QList<uint32_t>>("items");
    QTest::addColumn<QSize>("size");
    QTest::newRow("256 x 256 kept") << TestWindows::squareIcon(256, 0xff102030u) << QSize(256, 256);
    // Scaled by 4 on both sides, 64 to 256 and 32 to 128, instead of being stretched to a square.
    QTest::newRow("wide 64 x 32 keeps its aspect")
        << (QList<uint32_t> {64, 32} + QList<uint32_t>(64 * 32, 0xffffffffu)) << QSize(256, 128);
    QTest::newRow("empty") << QList<uint32_t> {} << QSize();
    QTest::newRow("header only") << QList<uint32_t> {4, 4} << QSize();
    // A 4 x 4 icon needs 16 pixels and gets 15.
    QTest::newRow("one pixel short") << (QList<uint32_t> {4, 4} + QList<uint32_t>(15, 0xffffffffu)) << QSize();
    QTest::newRow("zero width") << QList<uint32_t> {0, 4, 1, 2, 3, 4} << QSize();
    // All 1025 pixels are there, so it is the side length alone that refuses this entry.
    QTest::newRow("above 1024") << (QList<uint32_t> {1025, 1} + QList<uint32_t>(1025, 0xffffffffu)) << QSize();
    // The second entry claims 1000 x 1000 with two pixels behind it. Reading stops there, but the
    // 8 x 8 icon already found is kept and scaled up.
    QTest::newRow("good entry, then a lying one")
        << (TestWindows::squareIcon(8, 0xffffffffu) + QList<uint32_t> {1000, 1000, 1, 2}) << QSize(256, 256);
}

void TestWindows_::iconValues()
{
    QFETCH(QList<uint32_t>, items);
    QFETCH(QSize, size);
    // An exact copy on the heap, so reading one item past the end is caught by the sanitizer.
    std::unique_ptr<uint32_t[]> copy(new uint32_t[std::size_t(items.size()) + 1]);
    std::copy(items.cbegin(), items.cend(), copy.get());
    const QImage image = X11WindowSystem::iconFromProperty(items.isEmpty() ? nullptr : copy.get(), std::size_t(items.size()));
    // A null image reports 0 x 0 while QSize() is -1 x -1, so null is mapped to the invalid size
    // the rows expect.
    QCOMPARE(image.isNull() ? QSize() : image.size(), size);
}

void TestWindows_::hostileIconGivesNoIcon()
{
    TestWindows::Spec spec;
    spec.icon = {1000, 1000, 0xffffffffu, 0xffffffffu, 0xffffffffu}; // claims a million pixels
    // Unmapped: a window manager would put its own icon on a window whose icon it cannot read.
    spec.map = false;
    const xcb_window_t window = m_windows->create(spec);
    const WindowSystem::Description description = m_system->describe(window);
    QVERIFY2(description.icon.isNull(), qPrintable(QStringLiteral("icon %1 x %2 of window %3")
                                                       .arg(description.icon.width())
                                                       .arg(description.icon.height())
                                                       .arg(window)));
    // An unreadable icon must not cost the rest of the description.
    QCOMPARE(description.title, spec.title);
}

void TestWindows_::coveredWindowSnapshotShowsItsOwnColour()
{
    ForeignProcess sleeper;
    TestWindows::Spec below;
    below.rect = QRect(300, 300, 800, 600);
    below.color = QColor(200, 30, 30);
    below.pid = sleeper.pid();
    const xcb_window_t covered = m_windows->create(below);
    QVERIFY(m_windows->waitViewable(covered));
    // Same rectangle, other colour: the lower window is hidden completely, so a picture taken from
    // the screen would show blue.
    TestWindows::Spec above = below;
    above.color = QColor(30, 30, 200);
    const xcb_window_t cover = m_windows->create(above);
    QTRY_VERIFY(listed(cover) && listed(covered));
    // Placed and framed by the window manager, not somewhere on the way there.
    QTRY_COMPARE(m_system->windowRect(covered).topLeft(), below.rect.topLeft());
    QTRY_COMPARE(m_system->windowRect(cover).topLeft(), above.rect.topLeft());

    const qreal ratio = qGuiApp->devicePixelRatio();
    // Kept outside the polled expression, so the size checks below look at the very snapshot whose
    // colour matched.
    QImage snapshot;
    // Takes a fresh snapshot at each try, since the window may not have painted yet. The centre
    // pixel keeps clear of any frame.
    QTRY_VERIFY((snapshot = m_system->describe(covered).snapshot,
                 !snapshot.isNull() && QColor(snapshot.pixel(snapshot.width() / 2, snapshot.height() / 2)) == below.color));
    const QString size = QStringLiteral("%1 x %2").arg(snapshot.width()).arg(snapshot.height());
    QVERIFY2(snapshot.width() <= int(400 * ratio) && snapshot.height() <= int(300 * ratio), qPrintable(size));
    // Within both limits and touching at least one: the picture is scaled to fit 400 x 300 with
    // its aspect kept. 800 x 600 without a frame gives exactly 400 x 300 at ratio 1, while a frame
    // leaves one side shorter.
    QVERIFY2(snapshot.width() == int(400 * ratio) || snapshot.height() == int(300 * ratio), qPrintable(size));
}

void TestWindows_::bareServerListsByQueryTree()
{
    if (m_windows->hasWindowManager())
        QSKIP("runs on an X server without a window manager");
    ForeignProcess sleeper;
    TestWindows::Spec spec;
    spec.pid = sleeper.pid();
    const xcb_window_t a = m_windows->create(spec);
    spec.rect.translate(100, 100);
    const xcb_window_t b = m_windows->create(spec);
    // Window b was made later and so lies on top. Only the first two entries are compared, as
    // other windows may lie below.
    QTRY_COMPARE(m_system->capturableWindows({}).mid(0, 2), (QList<quint64> {b, a}));
    // No manager means no frame and no placing, so the rectangle is exactly the one asked for.
    QCOMPARE(m_system->windowRect(a), TestWindows::Spec().rect);

    // With nobody to unmap them, the desktop and hidden-state rules alone decide.
    xcb_ewmh_connection_t &ewmh = m_windows->ewmh();
    // No window manager is there to set the current desktop, and without it desktop 1 could not
    // count as another one.
    xcb_ewmh_set_current_desktop(&ewmh, 0, 0);
    TestWindows::Spec other = spec;
    other.desktop = 1;
    const xcb_window_t elsewhere = m_windows->create(other);
    // In the window manager hints this value means that the window is on all desktops, so it must
    // be listed whichever is current.
    other.desktop = 0xFFFFFFFF;
    const xcb_window_t everywhere = m_windows->create(other);
    TestWindows::Spec hidden = spec;
    hidden.states = {ewmh._NET_WM_STATE_HIDDEN};
    const xcb_window_t minimised = m_windows->create(hidden);
    // Taken while the desktop property is set but checked only after it is deleted: a failing
    // check leaves the test at once, and the property would stay on the root window for later
    // tests.
    const QList<quint64> listed = m_system->capturableWindows({});
    xcb_delete_property(m_windows->connection(), xcb_setup_roots_iterator(xcb_get_setup(m_windows->connection())).data->root,
                        ewmh._NET_CURRENT_DESKTOP);
    m_windows->sync();
    // Both windows are really on screen, so the refusals below come from their properties and not
    // from being unmapped.
    QVERIFY(m_windows->viewable(elsewhere) && m_windows->viewable(minimised));
    QVERIFY(!listed.contains(elsewhere));
    QVERIFY(listed.contains(everywhere));
    QVERIFY(!listed.contains(minimised));
}

void TestWindows_::hoverFollowsWindows()
{
    ForeignProcess sleeper;
    TestWindows::Spec left;
    left.rect = QRect(100, 200, 500, 400);
    left.pid = sleeper.pid();
    const xcb_window_t a = m_windows->create(left);
    TestWindows::Spec right = left;
    right.rect = QRect(900, 200, 500, 400);
    const xcb_window_t b = m_windows->create(right);
    QTRY_VERIFY(listed(a) && listed(b));
    QTRY_COMPARE(m_system->windowRect(a).topLeft(), left.rect.topLeft());
    QTRY_COMPARE(m_system->windowRect(b).topLeft(), right.rect.topLeft());

    // Parks the pointer to the right of both windows, which end at columns 599 and 1399, so that
    // tracking starts with nothing hovered.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("1700"), QStringLiteral("900")}));
    WindowHoverTracker tracker(X11WindowSystem::open(), nullptr);
    // A long interval: the test polls by itself, right after each move.
    tracker.startTracking(3600 * 1000);
    QVERIFY(!tracker.hoveredWindowInfo());
    QSignalSpy changes(&tracker, &WindowHoverTracker::hoveredWindowInfoChanged);
    // Invoked by name on the tracker's own thread, so the update has finished when the call
    // returns.
    auto poll = [&] { QMetaObject::invokeMethod(&tracker, "updateHoveredWindowInfo"); };
    // 0 stands for no window, as no X window has that id.
    auto hovered = [&] { return tracker.hoveredWindowInfo() ? xcb_window_t(tracker.hoveredWindowInfo()->hwnd()) : 0; };

    const QList<QPair<QPoint, xcb_window_t>> path {
        {centre(left.rect), a}, {centre(right.rect), b}, {centre(left.rect), a}};
    for (const auto &[point, expected] : path) {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                         QString::number(point.y())}));
        // The comma runs a poll before each comparison, so every retry looks at the pointer again.
        QTRY_COMPARE((poll(), hovered()), expected);
    }
    // Three moves, three signals: the repeated polls made while waiting must add none.
    QCOMPARE(changes.count(), 3);
    QCOMPARE(tracker.hoveredWindowInfo()->title(), left.title);
    QVERIFY(!tracker.hoveredWindowInfo()->thumbnail().isNull());

    // Inside the same window nothing is published.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(left.rect.x() + 20),
                     QString::number(left.rect.y() + 30)}));
    for (int i = 0; i < 5; ++i)
        poll();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(hovered(), a);

    // Stopping drops the hovered window and announces it, which is the fourth signal.
    tracker.stopTracking();
    QCOMPARE(changes.count(), 4);
    QVERIFY(!tracker.hoveredWindowInfo());
}

void TestWindows_::hoverSeesAWindowMovedUnderTheCursor()
{
    ForeignProcess sleeper;
    TestWindows::Spec spec;
    spec.rect = QRect(300, 300, 600, 400);
    spec.pid = sleeper.pid();
    const xcb_window_t window = m_windows->create(spec);
    QTRY_VERIFY(listed(window));
    QTRY_COMPARE(m_system->windowRect(window).topLeft(), spec.rect.topLeft());
    // The window spans columns 300 to 899, so the point stays inside it after the move by 50.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("600"), QStringLiteral("500")}));

    WindowHoverTracker tracker(X11WindowSystem::open(), nullptr);
    tracker.startTracking(3600 * 1000);
    auto poll = [&] { QMetaObject::invokeMethod(&tracker, "updateHoveredWindowInfo"); };
    QTRY_VERIFY((poll(), tracker.hoveredWindowInfo() && tracker.hoveredWindowInfo()->hwnd() == qlonglong(window)));
    // Kept as a number, because the poll after the move may replace the object it comes from.
    const int oldX = tracker.hoveredWindowInfo()->x();
    QSignalSpy changes(&tracker, &WindowHoverTracker::hoveredWindowInfoChanged);

    const QRect before = m_system->windowRect(window);
    QVERIFY(xdotool({QStringLiteral("windowmove"), QStringLiteral("--relative"), QString::number(window),
                     QStringLiteral("50"), QStringLiteral("0")}));
    // The move is asynchronous and the manager has the last word on the place, so the test waits
    // for at least 50 and then works with the real shift.
    QTRY_VERIFY(m_system->windowRect(window).left() >= before.left() + 50);
    const QRect after = m_system->windowRect(window);
    poll();
    // The pointer has not moved and the window is the same one; its new place alone must publish a
    // change.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(tracker.hoveredWindowInfo()->hwnd(), qlonglong(window));
    // A left edge going from 300 to 350 moves the published x by the same 50.
    QCOMPARE(tracker.hoveredWindowInfo()->x(), oldX + after.left() - before.left());
    for (int i = 0; i < 5; ++i)
        poll();
    // Once the new place is published, further polls find nothing new and stay silent.
    QCOMPARE(changes.count(), 1);
}

// Starts a GUI application, which the snapshot test needs for the device pixel ratio.
QTEST_MAIN(TestWindows_)

#include "tst_windows.moc"
