// The whole export from the editor's main window, clicked with xdotool like a user: the real
// facade, project, controller, encoder and file-manager call (to a recorder of the freedesktop
// file-manager interface on the private session bus).
#include "COrvaneApplication.h"
#include "EditorExportSupport.h"
#include "EditorQmlContext.h"
#include "FfmpegTool.h"
#include "FileManagerRecorder.h"
#include "InfoEvent.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "RecordServiceClient.h"
#include "editing/OrvaneEditor.h"
#include "export/ExportController.h"
#include "undo/UndoManager.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFontDatabase>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <functional>

// All slots share one process, one editor and one main window, set up once in initTestCase(). They
// run in the order declared, and the rename relies on the dialog having been opened and closed by
// the exports before it.
class TestExportFromWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowInBothPalettes();
    void exportsTwiceAndOpensTheFolder();
    void renamesAfterTheDialogClosed();

private:
    QQuickItem *findItem(QQuickItem *root, const QString &name) const;
    void xdoClick(QQuickItem *item);
    QObject *exportDialog() const;
    QQuickItem *dialogItem(const QString &name) const;
    void exportOnce(const QString &expectedPath);
    void setPalette(int theme);

    QTemporaryDir m_dir;
    EditorExportSupport m_support;
    RecordServiceClient m_client;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    OrvaneEditor *m_editor = nullptr;
    QQuickWindow *m_window = nullptr;
    QThread m_fileManagerThread;
    FileManagerRecorder *m_fileManager = nullptr;
    QString m_exportFolder;
};

void TestExportFromWindow::initTestCase()
{
    m_fileManager = new FileManagerRecorder;
    // The recorder answers in a thread of its own, so a bus call from the program gets its reply
    // even while the GUI thread waits for it. It has no parent, which moveToThread() requires.
    m_fileManager->moveToThread(&m_fileManagerThread);
    m_fileManagerThread.start();
    // The connection has its own name and is therefore separate from the default session bus
    // connection that the program may use.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), m_fileManager,
                               QDBusConnection::ExportAllSlots));
    // The service name is taken after the object is registered, so a caller that finds the name
    // also finds the object.
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf")) >= 0);
    QVERIFY(QResource::registerResource(QStringLiteral(VELREC_RESOURCES_DIR "/OrvaneImageRes.rcc")));
    // A folder inside a new temporary one: no earlier export is there, on which the expected file
    // names depend.
    m_exportFolder = m_dir.filePath(QStringLiteral("exported"));
    NaroSettings::instance()->setExportedDir(m_exportFolder);

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
    const EditorQmlContext context { UndoManager::instance(), &m_client, QString(), NaroSettings::instance(), false };
    // Context properties and singletons are in place before main.qml is loaded, because its
    // bindings read them as soon as the objects are created.
    context.install(*m_engine);
    m_engine->rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    m_editor = new OrvaneEditor(qApp);
    EditorQmlContext::registerSingletons(m_editor, qobject_cast<COrvaneApplication *>(qApp));
    const QString error = m_support.openProject(m_editor);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    EditorQmlContext::setProjectOpened(*m_engine, true);
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    // load() returns nothing; an error in the QML shows as an empty list of root objects.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    // The later tests need a drawn window at its final size, since they click at screen positions.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->property("firstFrameShown").toBool(), 60000);
    QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
}

void TestExportFromWindow::cleanupTestCase()
{
    // The QML objects go first, as they use the editor. The recorder is deleted last, once its
    // thread has ended and can no longer deliver a call to it.
    m_engine.reset();
    delete m_editor;
    m_fileManagerThread.quit();
    m_fileManagerThread.wait();
    delete m_fileManager;
}

// Searches depth first and returns the first visible item of that name. Hidden items are passed
// over, so a null result may mean "not shown yet", and callers repeat the search. A null root
// gives null.
QQuickItem *TestExportFromWindow::findItem(QQuickItem *root, const QString &name) const
{
    // A std::function, because the lambda has to call itself by name.
    std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child))
                return found;
        }
        return nullptr;
    };
    return root ? find(root) : nullptr;
}

// Moves the real pointer to the middle of the item in screen coordinates and presses the left
// button. The item must have stopped moving, because its position is read once, before xdotool
// starts.
void TestExportFromWindow::xdoClick(QQuickItem *item)
{
    QVERIFY(item);
    const QPoint at = item->mapToGlobal(item->boundingRect().center()).toPoint();
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), { QStringLiteral("mousemove"),
                                           QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("1") });
    // The program's own event loop runs meanwhile, so the click lands in a live window.
    QTRY_VERIFY(xdo.state() == QProcess::NotRunning);
    QCOMPARE(xdo.exitCode(), 0);
}

// Null as long as the top bar has made no dialog, so it is asked again each time and not kept.
QObject *TestExportFromWindow::exportDialog() const
{
    QObject *topBar = m_window->findChild<QObject *>(QStringLiteral("topToolbar"));
    return topBar ? topBar->property("exportDialog").value<QObject *>() : nullptr;
}

// The dialog is a window of its own; its items are not below the main window's content item and
// need a search from the dialog's.
QQuickItem *TestExportFromWindow::dialogItem(const QString &name) const
{
    auto *dialog = qobject_cast<QQuickWindow *>(exportDialog());
    return dialog ? findItem(dialog->contentItem(), name) : nullptr;
}

// Creates a small QML object that assigns the theme when it is completed. It uses the window's
// engine because a QML singleton exists once per engine; another engine would change a different
// theme. create() completes the object before it returns, so the object can go at once.
void TestExportFromWindow::setPalette(int theme)
{
    QQmlComponent setter(m_engine.get());
    setter.setData(QStringLiteral("import QtQml\nimport VelRecorderUtilsUI\nQtObject { Component.onCompleted: "
                                  "NaroTheme.currentTheme = %1 }").arg(theme).toUtf8(), QUrl());
    std::unique_ptr<QObject> done(setter.create());
    QVERIFY2(done, qPrintable(setter.errorString()));
}

// Palette 1 is set again at the end, so the tests that follow do not run in the dark one.
void TestExportFromWindow::mainWindowInBothPalettes()
{
    QVERIFY(findItem(m_window->contentItem(), QStringLiteral("previewOutput")));
    QVERIFY(m_support.grab(m_window, QStringLiteral("editor_main_light")));
    setPalette(0);
    QVERIFY(m_support.grab(m_window, QStringLiteral("editor_main_dark")));
    setPalette(1);
}

// Opens the dialog from the top bar, picks 720P and 30FPS, exports and waits for the result.
void TestExportFromWindow::exportOnce(const QString &expectedPath)
{
    // xdotool acts on the screen and not on a chosen window, so the main window has to be active
    // before the first click.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Playing: the dialog pauses it.
    if (m_editor->pause())
        m_editor->togglePause();
    // Null on the first export and the existing dialog on the second, where it must be the same
    // object again.
    QObject *earlier = exportDialog();
    xdoClick(findItem(m_window->contentItem(), QStringLiteral("exportButton")));
    QTRY_VERIFY(exportDialog() && exportDialog()->property("visible").toBool());
    QObject *dialog = exportDialog();
    QVERIFY(m_editor->pause());
    // Made once, reopened at the size it was given.
    QVERIFY(!earlier || dialog == earlier);
    QCOMPARE(dialog->property("width").toInt(), m_window->width() - 4);
    // A reopened dialog must be back at status 0, not at the 3 that a finished export leaves.
    QTRY_COMPARE(dialog->property("exportStatus").toInt(), 0);
    // Placed by the window manager and risen into place: only then are positions final.
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(dialog)));
    QObject *popup = dialog->findChild<QObject *>(QStringLiteral("exportPopup"));
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());

    // Opens a box's list, clicks the row and waits until the box shows the chosen text. Row names
    // carry only the number, so both lists may use the same ones; the search for visible items
    // finds the row of the open list.
    const auto choose = [this, dialog](const QString &box, int row, const QString &shown) {
        QTRY_VERIFY(dialogItem(box + QStringLiteral("Field")));
        xdoClick(dialogItem(box + QStringLiteral("Field")));
        // The list rises into place over 200 ms; click once it stands.
        QObject *menu = dialog->findChild<QObject *>(box + QStringLiteral("Menu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        xdoClick(dialogItem(QStringLiteral("typeSelectRow%1").arg(row)));
        QTRY_COMPARE(dialogItem(box + QStringLiteral("Text"))->property("text").toString(), shown);
    };
    choose(QStringLiteral("exportResolutionBox"), 4, QStringLiteral("720P"));
    choose(QStringLiteral("exportFrameRateBox"), 2, QStringLiteral("30FPS"));
    QCOMPARE(dialogItem(QStringLiteral("exportFolderLabel"))->property("text").toString(), m_exportFolder);

    ExportController *controller = m_editor->exportController();
    // Both spies are attached before the start button is clicked, so no early report is lost.
    QSignalSpy progress(controller, &ExportController::updateProgress);
    QSignalSpy finished(controller, &ExportController::exportFinished);
    xdoClick(dialogItem(QStringLiteral("exportStartButton")));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
    QTRY_COMPARE(dialog->property("exportStatus").toInt(), 3);
    QCOMPARE(finished.first().first().toString(), expectedPath);
    QCOMPARE(dialog->property("exportFilePath").toString(), expectedPath);
    int hundreds = 0;
    for (const QList<QVariant> &report : std::as_const(progress))
        hundreds += report.first().toFloat() == 100.0f ? 1 : 0;
    // The end is reported exactly once: neither left out nor repeated.
    QCOMPARE(hundreds, 1);

    const QString streams = VelRecTest::runFfprobe({ QStringLiteral("-v"), QStringLiteral("error"),
        QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height,r_frame_rate"),
        QStringLiteral("-of"), QStringLiteral("csv=p=0"), expectedPath });
    // ffprobe prints one line per stream in the order codec, width, height, rate. 720P and 30FPS
    // therefore have to read 1280 by 720 at 30/1; the sound is only checked for its codec.
    QVERIFY2(streams.contains(QStringLiteral("h264,1280,720,30/1")), qPrintable(streams));
    QVERIFY2(streams.contains(QStringLiteral("aac")), qPrintable(streams));

    // "Open folder" shows the file written in the file manager and closes the dialog.
    const int requests = m_fileManager->received().size();
    // The number of requests was read before this click, so the check also holds on the second
    // export, when an earlier request is already recorded.
    xdoClick(dialogItem(QStringLiteral("exportOpenFolderButton")));
    QTRY_COMPARE(m_fileManager->received().size(), requests + 1);
    QCOMPARE(m_fileManager->received().last(),
             QStringLiteral("ShowItems ") + QUrl::fromLocalFile(expectedPath).toString());
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

void TestExportFromWindow::exportsTwiceAndOpensTheFolder()
{
    // The first file is still there when the second export starts, so the second must take the
    // name with "(1)" and not overwrite it.
    exportOnce(m_exportFolder + QStringLiteral("/Fixture.mp4"));
    exportOnce(m_exportFolder + QStringLiteral("/Fixture(1).mp4"));
}

// After the modal dialog has gone, the main window takes typing again: a rename by keyboard.
void TestExportFromWindow::renamesAfterTheDialogClosed()
{
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    xdoClick(findItem(m_window->contentItem(), QStringLiteral("projectNameArea")));
    QQuickItem *input = nullptr;
    // The input becomes visible only after the click on the name, so the search is repeated until
    // it is found.
    QTRY_VERIFY((input = findItem(m_window->contentItem(), QStringLiteral("projectNameInput"))) != nullptr);
    // xdotool sends its keys to whatever has the focus; typing earlier would lose the first
    // letters.
    QTRY_VERIFY(input->hasActiveFocus());
    // A blank typed into the name is text, not the window's play shortcut.
    const bool paused = m_editor->pause();
    // "Renamed demo" holds one blank. Had the shortcut taken it, the pause state would have
    // flipped once, and the comparison at the end would show it.
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                           QStringLiteral("Renamed demo") });
    QTRY_VERIFY(xdo.state() == QProcess::NotRunning);
    xdo.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
    QTRY_VERIFY(xdo.state() == QProcess::NotRunning);
    // Return commits the name, and the file is read again until the new name is in it.
    QTRY_COMPARE(m_support.projectNameOnDisk(), QStringLiteral("Renamed demo"));
    // Read without waiting: the history entry must be written by the time the project file has the
    // new name.
    QCOMPARE(m_support.historyNameOnDisk(), QStringLiteral("Renamed demo"));
    QCOMPARE(m_editor->pause(), paused);
}

int main(int argc, char *argv[])
{
    // Comes before the application object, because Qt reads graphics settings when that object is
    // created.
    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    // Declared after the application, so it is destroyed first, while Qt is still running.
    TestExportFromWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export_from_window.moc"
