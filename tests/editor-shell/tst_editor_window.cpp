// The editor's main window on the real facade and a generated project, built as the program
// builds it: the first composed frame, screenshots in both palettes, the save after each change
// of the undo index and the window's shortcuts.
#include "COrvaneApplication.h"
#include "EditorQmlContext.h"
#include "InfoEvent.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "ProjectFixture.h"
#include "QmlCompileAhead.h"
#include "RecordServiceClient.h"
#include "editing/OrvaneEditor.h"
#include "undo/UndoManager.h"

#include <QFontDatabase>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace VelRecTest;

namespace {
// Save messages seen since the last reset. The undo test sets it to zero before its edit, so the
// expected values 1, 2 and 3 count from there.
int g_saves = 0;
QtMessageHandler g_previousHandler = nullptr;

// A save is observed through the log line it writes. The match is on the exact start of that text,
// so a change to the wording leaves the counter at 0 and the undo test runs into its timeout.
void countSaves(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QStringLiteral("[Meta] 已保存:")))
        ++g_saves;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// A file that cannot be opened or parsed gives a null document, and two null documents compare
// equal. The caller therefore checks isObject() on the first reading before it relies on
// comparisons.
QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// Lets every event posted so far run, the window's deferred saves included.
void drainPostedEvents()
{
    // The queued call lines up behind the events already waiting, so once it has run they have
    // been delivered. Events that those handlers post in their turn may still be pending.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}
} // namespace

// The slots share one engine, editor and window and run in the order declared. Each has to leave
// the window usable for the next: the palette goes back to 1 and playback ends paused.
class TestEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsFirstFrameInBothPalettes();
    void savesAfterEachUndoIndexChange();
    void spaceTogglesPlayback();
    void settingsButtonOpensTheApplicationMenu();

private:
    void setPalette(int theme);
    void saveShot(const QString &name);

    // Members are destroyed in reverse order, so the client outlives the engine that was given its
    // address, and the temporary folder is removed last.
    QTemporaryDir m_dir;
    GeneratedProject m_project;
    RecordServiceClient m_client;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Has the application as its parent but is deleted in cleanupTestCase; the deletion takes it
    // off the parent's list, so it is not deleted twice.
    OrvaneEditor *m_editor = nullptr;
    // The engine's root object, not owned here; it dangles once m_engine is reset.
    QQuickWindow *m_window = nullptr;
};

void TestEditorWindow::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(countSaves);
    ProjectFixtureOptions options;
    options.durationMs = 2000;
    m_project = generateProject(m_dir.filePath("project"), options);
    QVERIFY2(m_project.ok, qPrintable(m_project.error));

    // The program loads its icon font from beside itself; the test program lives elsewhere.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(VELREC_ICONFONT)) >= 0);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    const EditorQmlContext context { UndoManager::instance(), &m_client, m_project.projectFile,
                                     NaroSettings::instance(), false };
    context.install(*m_engine);
    // Usage events stay uninitialised here: they are dropped.
    m_engine->rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    // The editor has to exist before the singletons are registered with it, and both steps come
    // before any document is loaded.
    m_editor = new OrvaneEditor(qApp);
    EditorQmlContext::registerSingletons(m_editor, qobject_cast<COrvaneApplication *>(qApp));
    // As the program does: every module the documents import is found, and the window is made
    // from documents compiled while the project opened.
    QmlCompileAhead compileAhead(*m_engine);
    QCOMPARE(compileAhead.importModules(QUrl(QStringLiteral("qrc:/qml/EditorImports.qml"))), QString());
    compileAhead.start({ QUrl(QStringLiteral("qrc:/qml/main.qml")) });
    const bool opened = m_editor->openProject(m_project.projectFile);
    QVERIFY(opened);
    // Set before the load, so the documents can read the opened state when their bindings first
    // run.
    EditorQmlContext::setProjectOpened(*m_engine, opened);
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    // load() returns nothing; a document that fails leaves this list empty, and first() must not
    // be called on an empty list.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->property("firstFrameShown").toBool(), 60000);
}

void TestEditorWindow::cleanupTestCase()
{
    // The engine goes first, so the QML objects are destroyed while the editor they use still
    // exists. The message handler is put back last and still receives what the teardown logs.
    m_engine.reset();
    delete m_editor;
    qInstallMessageHandler(g_previousHandler);
}

// Changes the theme through a throwaway QML object that imports the theme's module. Its
// onCompleted handler runs inside create(), so the assignment is done on return. By the screenshot
// names, 0 is dark and 1 is light.
void TestEditorWindow::setPalette(int theme)
{
    QQmlComponent setter(m_engine.get());
    setter.setData(QStringLiteral("import QtQml\nimport VelRecorderUtilsUI\nQtObject { Component.onCompleted: "
                                  "NaroTheme.currentTheme = %1 }").arg(theme).toUtf8(), QUrl());
    std::unique_ptr<QObject> done(setter.create());
    QVERIFY2(done, qPrintable(setter.errorString()));
}

void TestEditorWindow::saveShot(const QString &name)
{
    // A frame drawn after the change, then the window's contents.
    m_window->update();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The spy is made before the next update is requested, so the swap that answers the request
    // cannot be missed.
    QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
    m_window->update();
    QVERIFY(swapped.wait(10000));
    // VELREC_TEST_OUTPUT_DIR has to be set: without it the folder becomes /editor-shell at the
    // root of the file system. A folder that could not be made shows up as a failed save below.
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-shell");
    QDir().mkpath(folder);
    QVERIFY(m_window->grabWindow().save(folder + QLatin1Char('/') + name));
}

void TestEditorWindow::showsFirstFrameInBothPalettes()
{
    QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
    QObject *rightPanel = m_window->findChild<QObject *>(QStringLiteral("rightPanel"));
    QVERIFY(rightPanel && rightPanel->property("active").toBool());
    QObject *header = m_window->findChild<QObject *>(QStringLiteral("mainHeader"));
    QVERIFY(header);
    // toInt() rounds, so a height of 48.4 would pass as 48.
    QCOMPARE(header->property("height").toInt(), 48);
    saveShot(QStringLiteral("editor_main_light.png"));
    setPalette(0);
    saveShot(QStringLiteral("editor_main_dark.png"));
    setPalette(1);
}

void TestEditorWindow::savesAfterEachUndoIndexChange()
{
    UndoManager *undo = UndoManager::instance();
    QObject *metadata = m_window->property("globalEditMetadata").value<QObject *>();
    QVERIFY(metadata);
    const QJsonDocument original = readJson(m_project.projectFile);
    QVERIFY(original.isObject());

    // Window shortcuts react only while their window is active, so the key clicks below depend on
    // this.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Saves still queued from earlier work have to run before the counter is cleared, or they
    // would be counted as the edit's.
    drainPostedEvents();
    g_saves = 0;

    // A screen's edit: write the property, then record it.
    const double padding = metadata->property("padding").toDouble();
    const double edited = padding + 7;
    // setProperty() returns true only for a declared property, so this also fails if padding is
    // renamed.
    QVERIFY(metadata->setProperty("padding", edited));
    undo->pushPropertyChange(metadata, QStringLiteral("padding"), padding, edited);
    QTRY_COMPARE(g_saves, 1);
    // The wait above ends as soon as the count is 1. Draining the queue gives a second save for
    // the same edit the chance to run and break the next comparison.
    drainPostedEvents();
    QCOMPARE(g_saves, 1);
    const QJsonDocument afterEdit = readJson(m_project.projectFile);
    QVERIFY(afterEdit != original);

    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(g_saves, 2);
    QCOMPARE(metadata->property("padding").toDouble(), padding);
    // Parsed documents are compared, so key order and white space in the file do not matter.
    QCOMPARE(readJson(m_project.projectFile), original);

    QTest::keyClick(m_window, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(g_saves, 3);
    QCOMPARE(readJson(m_project.projectFile), afterEdit);

    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    drainPostedEvents();
    QCOMPARE(g_saves, 3); // nothing left to redo, nothing saved
}

void TestEditorWindow::spaceTogglesPlayback()
{
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The test needs a paused start: the first key press must start playback and the second brings
    // the pause back.
    QVERIFY(m_editor->pause());
    QTest::keyClick(m_window, Qt::Key_Space);
    QTRY_VERIFY(!m_editor->pause());
    QTest::keyClick(m_window, Qt::Key_Space);
    QTRY_VERIFY(m_editor->pause());
}

void TestEditorWindow::settingsButtonOpensTheApplicationMenu()
{
    // Searches depth first through the visual children, which can differ from the QObject children
    // that findChild() follows. It is a std::function because the lambda has to call itself by
    // name.
    std::function<QQuickItem *(QQuickItem *)> find = [&find](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == QLatin1String("settingsButton"))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem *button = find(m_window->contentItem());
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // mouseClick() expects window coordinates, which are the scene coordinates of the item's
    // centre.
    const QPoint centre = button->mapToScene(button->boundingRect().center()).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    QQuickWindow *menu = nullptr;
    // The assignment sits inside the condition so that the property is read again on each try
    // until it holds a window.
    QTRY_VERIFY((menu = qvariant_cast<QQuickWindow *>(m_window->property("appSettingsMenu"))) != nullptr);
    QTRY_VERIFY(menu->isVisible());
    // Below the button, on the screen.
    QTRY_VERIFY(menu->y() >= button->mapToGlobal(QPointF(0, button->height())).y() - 1);
    QVERIFY(m_window->screen()->geometry().contains(menu->geometry()));
}

// Written out instead of using a QTest main macro, because initTestCase casts qApp to
// COrvaneApplication and the graphics setup has to precede the application object.
int main(int argc, char *argv[])
{
    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    TestEditorWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editor_window.moc"
