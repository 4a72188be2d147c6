// The recorder's start-up, tray and exit in this process, on an X server of its own with a
// window manager: the same RecorderProgram the program runs, started as its main() starts it.
// A second start is the real program, started beside it.
#include "COrvaneApplication.h"
#include "InfoEvent.h"
#include "LogFiles.h"
#include "NaroSettings.h"
#include "RecordServiceAddress.h"
#include "RecorderProgram.h"
#include "../support/SenderStub.h"
#include "engine/OrvaneEngine.h"
#include "history/HistoryListModel.h"
#include "TestEditor.h"
#include "service/RecordServiceSourceImpl.h"
#include "tray/SystemTrayIcon.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Set in main() before the tests run and only borrowed here: both objects live on main()'s stack
// and outlive the test object. g_program is filled after start() has returned, so each test meets
// a program that is already running.
COrvaneApplication *g_app = nullptr;
RecorderProgram *g_program = nullptr;
QString g_senderLog;

// Static, so text from one data row would still be there in the next; imagePack() clears it before
// each capture.
QStringList g_captured;
// Keeps the bare text without type or source position, so a test can compare whole messages.
// Nothing is passed on to the handler it replaces.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_captured << message;
}

// A file that cannot be opened gives an empty string instead of a failure, so the polling checks
// simply keep waiting while the sender has not written yet.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString todaysLog()
{
    return readAll(LogFiles::logFilePath(QtDebugMsg, QDate::currentDate()));
}

using VelRecTest::writeSenderStub;
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one program. A test that
// hides the window or changes canShowMainWindow therefore affects those after it, and the exit
// test has to stay at the end.
class TestRecorderProgram : public QObject
{
    Q_OBJECT
private:
    // Null when the QML engine has loaded no root object, or when the first one is not a window.
    QQuickWindow *rootWindow() const
    {
        const QList<QObject *> roots = g_program->qmlEngine()->rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    }

private slots:
    void startUpIsLogged()
    {
        const QString log = todaysLog();
        QVERIFY2(log.contains(QStringLiteral("[RecordServiceSourceImpl] Created")), qPrintable(log));
        // The quotes are part of the logged text. With XDG_RUNTIME_DIR at /run/user/1000 the line
        // must hold "local:/run/user/1000/recordservice".
        QVERIFY(log.contains(QStringLiteral("[RecordServiceSourceImpl] Host initialized at: \"local:%1/recordservice\"")
                                 .arg(qEnvironmentVariable("XDG_RUNTIME_DIR"))));
        QVERIFY(g_program->recordService()->hasHost());
        // The start events went out through the event sender.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(g_senderLog).contains(QStringLiteral("/SendInfo Window Launch Activity Info_Start")),
                                 30000);
    }

    void rootScreenIsShown()
    {
        QQuickWindow *window = rootWindow();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("recordMainWindow"));
        // Exposure is reported by the window system through events, so it has to be polled while
        // the event loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 30000);
    }

    void contextProperties_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // This row and the next expect opposite values, so mixing up the two properties cannot
        // pass.
        QTest::newRow("ZON_DEBUG") << "ZON_DEBUG" << QVariant(true);
        QTest::newRow("debugMode") << "debugMode" << QVariant(false);
        QTest::newRow("ApplicationDirPath") << "ApplicationDirPath" << QVariant(QCoreApplication::applicationDirPath());
        QTest::newRow("settings' zonDebug") << "gNaroSettings.zonDebug" << QVariant(true);
    }
    void contextProperties()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        // With no scope object the expression sees just the root context. An unknown name raises
        // an error, which is checked before the value so that the failure shows the QML message.
        QQmlExpression evaluation(g_program->qmlEngine()->rootContext(), nullptr, expression);
        const QVariant value = evaluation.evaluate();
        QVERIFY2(!evaluation.hasError(), qPrintable(evaluation.error().toString()));
        QCOMPARE(value, expected);
    }

    void objectsSeenByQml()
    {
        QQmlContext *context = g_program->qmlEngine()->rootContext();
        // Pointers are compared, not contents: QML has to work on the very objects the C++ side
        // uses.
        QCOMPARE(context->contextProperty(QStringLiteral("gRecordService")).value<QObject *>(),
                 g_program->recordService());
        QCOMPARE(context->contextProperty(QStringLiteral("gNaroSettings")).value<QObject *>(), NaroSettings::instance());
        QCOMPARE(context->contextProperty(QStringLiteral("gOrvaneInfoEvent")).value<QObject *>(), InfoEvent::instance());
        QVERIFY(g_program->qmlEngine()->imageProvider(QStringLiteral("orvane")));

        // The engine object is reached through a module import and not as a context property, so a
        // small component binds it to a property that can be read back.
        QQmlComponent component(g_program->qmlEngine());
        component.setData("import QtQml\nimport OrvaneEngine 1.0\nQtObject { property QtObject engine: OrvaneEngine }",
                          QUrl());
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("engine").value<QObject *>(), g_program->engine());
        // By Qt's parent rule the application deletes the engine object if nothing has done so
        // earlier.
        QCOMPARE(g_program->engine()->parent(), g_app);
    }

    void imagePack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("logged");
        // A pack that is not there gives false without a message, while one that exists but cannot
        // be registered gives false and logs an error.
        QTest::newRow("missing") << "missing" << false << false;
        QTest::newRow("unreadable") << "unreadable" << false << true;
        QTest::newRow("built") << "built" << true << false;
    }
    void imagePack()
    {
        QFETCH(QString, kind);
        QFETCH(bool, registered);
        QFETCH(bool, logged);
        QTemporaryDir folder;
        QString path = QStringLiteral(VELREC_IMAGE_PACK);
        if (kind == QLatin1String("missing")) {
            path = folder.filePath(QStringLiteral("OrvaneImageRes.rcc"));
        } else if (kind == QLatin1String("unreadable")) {
            path = folder.filePath(QStringLiteral("OrvaneImageRes.rcc"));
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a resource pack");
        }
        g_captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        // The capturing handler is in place for this call alone. It is taken out before the
        // comparisons because a failing QCOMPARE returns at once and would leave it installed.
        const bool result = RecorderProgram::registerImagePack(path);
        qInstallMessageHandler(previous);
        QCOMPARE(result, registered);
        QCOMPARE(g_captured,
                 logged ? QStringList(QStringLiteral("registerResource Error \"%1\"").arg(path)) : QStringList());
        if (registered) {
            // Loading a picture shows that the pack's content can be reached; a failed load would
            // give an image of size 0x0.
            const QImage logo(QStringLiteral(":/images/logo.png"));
            QCOMPARE(logo.size(), QSize(256, 256));
        }
    }

    void historyChangeReachesTheRootScreen()
    {
        HistoryListModel *history = g_program->engine()->historyListModel();
        QCOMPARE(history->rowCount(), 0);

        // Another process recorded a project and tells everyone through the service.
        QTemporaryDir projects;
        const QString project = projects.filePath(QStringLiteral("Screen Recording.kwtp"));
        QFile file(project);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"version", "1.0"}, {"sessionId", "s1"}, {"duration", 5000}}).toJson());
        // Closed first so that the buffered JSON is on disk when addHistory() gets the path.
        file.close();
        // A second model plays the other process. The program's own model has to learn of the new
        // entry from the notification sent below.
        HistoryListModel otherProcess;
        QVERIFY(otherProcess.addHistory(project));

        TestEditor editor;
        QVERIFY(editor.connectTo(RecordServiceAddress::url()));
        editor.notifyHistoryListChanged();
        QTRY_COMPARE_WITH_TIMEOUT(history->rowCount(), 1, 10000);
    }

    void secondStart_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("idle: the home window comes back") << false;
        QTest::newRow("recording: it stays hidden") << true;
    }
    void secondStart()
    {
        QFETCH(bool, recording);
        QQuickWindow *window = rootWindow();
        QVERIFY(window);
        window->hide();
        // No recording is started; setting the flag to false is enough to put the window in the
        // state where it must stay hidden.
        window->setProperty("canShowMainWindow", !recording);

        // Attached before the second process starts, so the signal cannot come too early to be
        // counted.
        QSignalSpy wake(g_app, &COrvaneApplication::showActionDeskSignal);
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(VELREC_RECORDER_PROGRAM), {});
        // Blocks without running this thread's event loop, so the second program has to end
        // without an answer from it. The polling below then lets pending events through.
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(wake.size(), 1, 15000);
        // The tray's slot ran before the spy's: the window's state is final here.
        QCOMPARE(window->isVisible(), !recording);
        // The window is shared, so the flag is put back for the tests that follow.
        window->setProperty("canShowMainWindow", true);
    }

    void trayBringsTheWindowBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("canShow");
        QTest::addColumn<bool>("shown");
        QTest::newRow("open entry") << "open" << true << true;
        QTest::newRow("click") << "click" << true << true;
        QTest::newRow("double click") << "double" << true << true;
        QTest::newRow("context menu request") << "context" << true << false;
        QTest::newRow("middle click") << "middle" << true << false;
        // The flag wins over the gesture: "open" and "click" show the window in the rows above and
        // leave it hidden here and in the next row.
        QTest::newRow("open entry while recording") << "open" << false << false;
        QTest::newRow("click while picking") << "click" << false << false;
    }
    void trayBringsTheWindowBack()
    {
        QFETCH(QString, how);
        QFETCH(bool, canShow);
        QFETCH(bool, shown);
        QQuickWindow *window = rootWindow();
        window->hide();
        window->setProperty("canShowMainWindow", canShow);
        SystemTrayIcon *tray = g_program->tray();
        QSignalSpy requests(tray, &SystemTrayIcon::showMainWindowRequested);
        if (how == QLatin1String("open")) {
            tray->openAction()->trigger();
            QCOMPARE(requests.size(), 1);
        } else {
            const QSystemTrayIcon::ActivationReason reason = how == QLatin1String("click") ? QSystemTrayIcon::Trigger
                : how == QLatin1String("double")                                          ? QSystemTrayIcon::DoubleClick
                : how == QLatin1String("context")                                         ? QSystemTrayIcon::Context
                                                                                          : QSystemTrayIcon::MiddleClick;
            // Emitting Qt's own signal by hand replaces a real click on the tray. Direct
            // connections run inside the emit, so the visibility below is checked without waiting.
            emit tray->trayIcon()->activated(reason);
        }
        QCOMPARE(window->isVisible(), shown);
        window->setProperty("canShowMainWindow", true);
    }

    // Last: ends the event loop of the program.
    void exitFromTheTray()
    {
        QQuickWindow *window = rootWindow();
        window->hide();
        // Qt Test uses its own message handler during a run, so the log's handler is installed
        // again to get the closing lines into the file.
        const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
        QSignalSpy exits(g_program->tray(), &SystemTrayIcon::exitRequested);
        // exec() blocks, so the exit entry is triggered by a zero timer that fires once the loop
        // is running.
        QTimer::singleShot(0, g_program->tray()->exitAction(), &QAction::trigger);
        int code = QCoreApplication::exec();
        // Takes the loop's code and returns the final one. It runs before the handler is swapped
        // back so that what it logs still reaches the file.
        code = g_program->finish(code);
        qInstallMessageHandler(previous);
        QCOMPARE(code, 0);
        QCOMPARE(exits.size(), 1);
        // rootWindow() goes through this pointer, so it cannot be called after finish().
        QVERIFY(!g_program->qmlEngine());

        const QStringList lines = todaysLog().split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
        // Searches backwards because the day's log may hold closing lines of earlier runs. If the
        // newest match is at index 40 of 42 lines, the separator is expected at 41; with no match
        // the index ends at -1 and the next check fails before any access.
        qsizetype closing = lines.size() - 1;
        while (closing >= 0 && !lines.at(closing).endsWith(QStringLiteral(" exit Naro: 0")))
            --closing;
        QVERIFY2(closing >= 0 && closing + 1 < lines.size(), "no closing line with 0");
        QVERIFY(lines.at(closing + 1).endsWith(QLatin1Char(' ') + QString(61, QLatin1Char('='))));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(g_senderLog).contains(QStringLiteral("/SendInfo Window Exit Activity Info_Exit")),
                                 30000);
    }
};

int main(int argc, char *argv[])
{
    // Set before any QML engine exists, since an engine reads the import path when it is
    // constructed. The second program inherits the variable too.
    qputenv("QML_IMPORT_PATH", VELREC_QML_DIR);
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qInstallMessageHandler(logMessageHandler);
    // Qt Quick needs the graphics API chosen before the first window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    // Closing the last window does not end the event loop, which leaves that to the tray's exit
    // entry.
    QApplication::setQuitOnLastWindowClosed(false);
    g_app = &app;

    // Declared before the program and so removed after it: the stub stays on disk as long as the
    // program may send events.
    QTemporaryDir stubFolder;
    g_senderLog = stubFolder.filePath(QStringLiteral("sent.txt"));
    // Has to be stored before start(), which already sends the start events.
    NaroSettings::instance()->setValue(QStringLiteral("Analytics/senderPath"),
                                       writeSenderStub(stubFolder.path(), g_senderLog));

    // The test itself must hold the lock, or secondStart() would not be testing a second start. It
    // gives up before a RecorderProgram is built.
    app.checkSingleInstance(COrvaneApplication::kDefaultLockKey);
    if (app.anotherInstanceRunning()) {
        std::fprintf(stderr, "another recorder holds the lock\n");
        return 1;
    }
    RecorderProgram program(app, true);
    program.start();
    g_program = &program;

    TestRecorderProgram tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_recorder_program.moc"
