// Moves and resizes a frameless window with the real pointer (xdotool) under openbox: through
// the window manager's move and resize, and by hand where the title bar moves the window itself.
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

class TestWindowInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void resizeFromLeftEdge();
    void moveByTitleBar_data();
    void moveByTitleBar();
    void messageBoxBlocksTheProgram();
    void windowMenuHidesOnAClickElsewhere();
    void shadowsFollowTheCompositingManager();

private:
    void xdotool(const QStringList &arguments);
    // Where the X server has the window, whatever Qt has heard of it so far.
    QPoint xPosition(QWindow *window);
    // Moves the held pointer to `to` until `arrived` holds.
    bool dragTo(const QPoint &to, const std::function<bool()> &arrived);
    QQuickWindow *freshWindow(bool systemMove);

    QQmlApplicationEngine *m_engine = nullptr;
};

void TestWindowInput::initTestCase()
{
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-m")}), 0);
}

void TestWindowInput::cleanup()
{
    // A failed drag leaves the button down, which would hold the next test's window.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TestWindowInput::xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool did not end");
    QCOMPARE(process.exitCode(), 0);
}

QPoint TestWindowInput::xPosition(QWindow *window)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                              QString::number(window->winId())});
    process.waitForFinished(10000);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint();
}

bool TestWindowInput::dragTo(const QPoint &to, const std::function<bool()> &arrived)
{
    // The window manager takes the pointer a moment after the press; motion sent before that
    // is lost, so the pointer is nudged at the target until the window follows.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QPoint nudge = to + QPoint(attempt % 2, 0);
        xdotool({"mousemove", QString::number(nudge.x()), QString::number(nudge.y())});
        xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
        if (QTest::qWaitFor(arrived, 200))
            return true;
    }
    return false;
}

QQuickWindow *TestWindowInput::freshWindow(bool systemMove)
{
    delete m_engine;
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    m_engine->setInitialProperties({{QStringLiteral("useSystemMove"), systemMove}});
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(VELREC_FIXTURE_QML)));
    if (m_engine->rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    window->show();
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    // The window manager places the window where it was asked to before the test measures.
    if (!QTest::qWaitFor([window] { return window->position() == QPoint(300, 250); }))
        return nullptr;
    return window;
}

void TestWindowInput::resizeFromLeftEdge()
{
    QQuickWindow *window = freshWindow(true);
    QVERIFY(window);
    QObject *leftEdge = window->findChild<QObject *>(QStringLiteral("leftEdge"));
    QVERIFY(leftEdge);
    QSignalSpy pressed(leftEdge, SIGNAL(pressed(QQuickMouseEvent*)));
    const QRect before = window->geometry();

    const QPoint grip = before.topLeft() + QPoint(3, before.height() / 2);
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    QTRY_COMPARE(pressed.count(), 1);
    // The window manager resizes, not the area's own fallback.
    QCOMPARE(leftEdge->property("manual").toBool(), false);
    // 120 px to the left: the window grows by the drag and its right edge stays.
    QVERIFY(dragTo(grip - QPoint(120, 0), [&] { return window->width() == before.width() + 120; }));
    xdotool({"mouseup", "1"});
    QCOMPARE(window->width(), before.width() + 120);
    // The new position may arrive after the new size.
    QTRY_COMPARE(window->x(), before.x() - 120);
    QCOMPARE(window->height(), before.height());
}

void TestWindowInput::moveByTitleBar_data()
{
    QTest::addColumn<bool>("systemMove");
    QTest::newRow("window manager") << true;
    QTest::newRow("by hand") << false;
}

void TestWindowInput::moveByTitleBar()
{
    QFETCH(bool, systemMove);
    QQuickWindow *window = freshWindow(systemMove);
    QVERIFY(window);
    QObject *titleBar = window->findChild<QObject *>(QStringLiteral("titleBar"));
    QVERIFY(titleBar);
    QSignalSpy pressed(titleBar, SIGNAL(pressed(QQuickMouseEvent*)));
    const QRect before = window->geometry();

    const QPoint grip = before.topLeft() + QPoint(100, 20);
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    QTRY_COMPARE(pressed.count(), 1);
    QCOMPARE(titleBar->property("__movingByHand").toBool(), !systemMove);
    if (systemMove) {
        // The window manager tells the window where it went only when the move ends, so the
        // drag follows the X window itself.
        const QPoint target = before.topLeft() + QPoint(150, 80);
        QVERIFY(dragTo(grip + QPoint(150, 80), [&] { return xPosition(window) == target; }));
    } else {
        for (int step = 1; step <= 5; ++step) {
            const QPoint shift(30 * step, 16 * step);
            QVERIFY(dragTo(grip + shift, [&] { return window->position() == before.topLeft() + shift; }));
        }
    }
    xdotool({"mouseup", "1"});

    QTRY_COMPARE(window->position(), before.topLeft() + QPoint(150, 80));
    QCOMPARE(window->size(), before.size());
}

// While a message box shows, a click on another window of the program does nothing; once it
// is answered, clicks arrive again.
void TestWindowInput::messageBoxBlocksTheProgram()
{
    delete m_engine;
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(VELREC_MODAL_FIXTURE_QML)));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->position(), QPoint(100, 100));
    auto *box = qobject_cast<QQuickWindow *>(window->property("box").value<QObject *>());
    QVERIFY(box);

    const auto clickProgram = [this, window] {
        const QPoint at = window->position() + QPoint(20, 20);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    clickProgram();
    QTRY_COMPARE(window->property("clicks").toInt(), 1);

    QMetaObject::invokeMethod(box, "showWindowCenter", Q_ARG(QVariant, QVariant::fromValue<QObject *>(window)),
                              Q_ARG(QVariant, true));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(!box->geometry().contains(window->position() + QPoint(20, 20)));
    clickProgram();
    // Qt reads the server's events in order: once the later Escape has answered the box, the
    // click on the program window has arrived too.
    QSignalSpy rejected(box, SIGNAL(rejected()));
    xdotool({"key", "Escape"});
    QTRY_COMPARE(rejected.count(), 1);
    QCOMPARE(window->property("clicks").toInt(), 1);
    QVERIFY(!box->isVisible());

    clickProgram();
    QTRY_COMPARE(window->property("clicks").toInt(), 2);
}

// A window menu goes when the user clicks somewhere else in the program, with the real pointer
// through the window manager, and its button opens it again once the reopen guard has passed.
void TestWindowInput::windowMenuHidesOnAClickElsewhere()
{
    delete m_engine;
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(VELREC_MENU_FIXTURE_QML)));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->position(), QPoint(100, 100));
    auto *menu = qobject_cast<QQuickWindow *>(window->property("menu").value<QObject *>());
    auto *opener = qobject_cast<QQuickItem *>(window->property("opener").value<QObject *>());
    QVERIFY(menu && opener);

    const auto click = [this](const QPoint &at) {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    const auto count = [window](const char *name) { return window->property(name).toInt(); };
    const QPoint openerCentre = opener->mapToGlobal(opener->boundingRect().center()).toPoint();
    const QPoint elsewhere = window->position() + QPoint(600, 400);

    click(openerCentre);
    QTRY_COMPARE(count("menuShows"), 1);
    QTRY_VERIFY(menu->isActive());
    QTRY_VERIFY(menu->geometry().top() >= opener->mapToGlobal(QPointF(0, opener->height())).y());
    QVERIFY(!menu->geometry().contains(elsewhere));

    // A click on the program window, away from the menu.
    click(elsewhere);
    QTRY_COMPARE(count("menuHides"), 1);
    QTRY_COMPARE(count("clicks"), 1);

    // Once the reopen guard has passed, the button opens it again.
    QTRY_VERIFY(menu->property("isEnableShow").toBool());
    click(openerCentre);
    QTRY_COMPARE(count("menuShows"), 2);
    QTRY_VERIFY(menu->isActive());
    click(elsewhere);
    QTRY_COMPARE(count("menuHides"), 2);
    QTRY_COMPARE(count("clicks"), 2);
}

// A compositing manager owns the _NET_WM_CM_S<screen> selection: the theme turns the window
// shadows on while one runs and off again when it goes.
void TestWindowInput::shadowsFollowTheCompositingManager()
{
    delete m_engine;
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    QQmlComponent reader(m_engine);
    reader.setData("import QtQml\nimport VelRecorderUtilsUI\n"
                   "QtObject { property bool layer: NaroTheme.layerEnable }", QUrl());
    std::unique_ptr<QObject> theme(reader.create());
    QVERIFY2(theme, qPrintable(reader.errorString()));
    QTRY_COMPARE(theme->property("layer").toBool(), false);

    int screenNumber = 0;
    xcb_connection_t *manager = xcb_connect(nullptr, &screenNumber);
    QVERIFY(!xcb_connection_has_error(manager));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
    const xcb_window_t owner = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, false, name.size(), name.constData()), nullptr);
    QVERIFY(atom);
    xcb_set_selection_owner(manager, owner, atom->atom, XCB_CURRENT_TIME);
    free(atom);
    xcb_flush(manager);
    QTRY_COMPARE(theme->property("layer").toBool(), true);

    // The manager ends: its connection closes and the selection has no owner.
    xcb_disconnect(manager);
    QTRY_COMPARE(theme->property("layer").toBool(), false);
}

QTEST_MAIN(TestWindowInput)

#include "tst_window_input.moc"
