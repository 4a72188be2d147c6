// The whole road of a recording through the recorder's own root document and real engine: the
// record type, picking, countdown, recording bar, stop and the editor started on the project;
// the window path, refusals and failures, the disk-space stop, and when the home window may
// come back.
#include "RecorderScreensTest.h"

#include "../engine/TestWindows.h"
#include "AnimatedWindow.h"
#include "FfmpegTool.h"
#include "RecordServiceAddress.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "history/HistoryListModel.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "service/RecordServiceSourceImpl.h"
#include "tray/SystemTrayIcon.h"
#include "values/LayerInfo.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlProperty>

using namespace RecorderScreens;

namespace {

// Null when the value holds no object or one that is not a window. The QML properties read through
// it are empty until their window has been made, so callers wait for the result or check it before
// using it.
QQuickWindow *windowOf(const QVariant &value)
{
    return qobject_cast<QQuickWindow *>(value.value<QObject *>());
}

QQuickWindow *bar() { return qobject_cast<QQuickWindow *>(object(QStringLiteral("recordingBar"))); }
QQuickWindow *errorBox() { return qobject_cast<QQuickWindow *>(object(QStringLiteral("errorMessageBox"))); }

// Calls the root document's function directly, without a click on the home window. The argument
// travels as a QVariant because that is how an untyped QML function parameter is declared to C++.
void chooseRecordType(const QString &type)
{
    QMetaObject::invokeMethod(root(), "selectRecordType", Q_ARG(QVariant, type));
}

// Asks the root document whether the home window may come back. It reads false while picking,
// countdown or recording is under way, and cleanup() waits for it to turn true before the next
// case.
bool canShowHome() { return root()->property("canShowMainWindow").toBool(); }

// What the video decoder finds in a file: seconds of frames, -1 when it cannot be read through.
double decodedSeconds(const QString &path)
{
    // The first pass decodes the file into ffmpeg's null output and only decides whether it is
    // accepted. The number returned comes from the second pass, the duration that ffprobe reports
    // for the container.
    QString error;
    if (!VelRecTest::runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                                QStringLiteral("-")}, &error))
        return -1;
    const QString out = VelRecTest::runFfprobe({QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    bool ok = false;
    const double seconds = out.trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// The layers that record video: one file each.
QList<LayerInfo *> videoLayers()
{
    QList<LayerInfo *> found;
    for (LayerInfo *layer : engine()->layerManager()->layerListModel()->layers()) {
        if (layer->layerType() == LayerInfo::LayerType_Screen || layer->layerType() == LayerInfo::LayerType_Camera)
            found << layer;
    }
    return found;
}

// Searches subfolders too. The order is whatever the directory iterator gives, so callers rely on
// the number of files, and take the first one only after checking that there is just one.
QStringList filesIn(const QString &folder, const QStringList &patterns)
{
    QStringList found;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// The cases share one running recorder, its settings and the two logs in the work folder, and they
// run in the order they are declared. Logs are not emptied between cases, so a check either counts
// from an earlier value or knows what earlier cases wrote. init() resets the settings and probes
// that cases replace, and cleanup() brings the recorder back to idle.
class TestRecordFlow : public QObject
{
    Q_OBJECT
public:
    explicit TestRecordFlow(const QString &work) : m_work(work) {}

private:
    // The file is read again at each call, so a QTRY_ loop around it sees events that the separate
    // sender process writes later.
    QString sent() const { return readAll(m_work + QStringLiteral("/sent.txt")); }
    QString editorLog() const { return readAll(m_work + QStringLiteral("/editor.txt")); }

    // The attributes of the last start event the stub sender received for `source`.
    QJsonObject startAttributes(const QString &source) const
    {
        // Everything after this prefix on a line is the event's JSON. The loop goes on after a
        // match, so a later event replaces an earlier one; with no match the object stays empty,
        // which is what callers wait on.
        const QString head = QStringLiteral("Source %1 Activity Start_Recording Attribute ").arg(source);
        QJsonObject found;
        for (const QString &line : sent().split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(head);
            if (at >= 0)
                found = QJsonDocument::fromJson(line.mid(at + head.size()).toUtf8()).object();
        }
        return found;
    }

    // A region confirmed on the picking screen, as its Start button hands it over: the picking
    // windows close first.
    void pickArea(const QRect &pixRect)
    {
        evaluate(QStringLiteral("pickingHolderManager.destructionHolder()"));
        // The rectangle is in screen pixels and is passed on as text: QRect(100, 100, 640, 360)
        // becomes Qt.rect(100, 100, 640, 360). The same numbers come back in the root's
        // readyStartRecordPixRect.
        evaluate(QStringLiteral("pickingHolderManager.pickingAreaFinished(0, Qt.rect(%1, %2, %3, %4))")
                     .arg(pixRect.x()).arg(pixRect.y()).arg(pixRect.width()).arg(pixRect.height()));
    }

    // The engine's status is waited for first, then the bar. As in the other helpers, a failed
    // check returns from the helper alone, and the calling case carries on with its next line.
    void waitForRecording()
    {
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording, 10000);
        QTRY_VERIFY(bar()->isVisible());
    }

    void clickStop()
    {
        // A mouse click needs a window that is really on the screen; isVisible() can be true
        // before the window system has shown it.
        QVERIFY(QTest::qWaitForWindowExposed(bar()));
        click(item(bar(), QStringLiteral("stopRecordButton")));
    }

    // The box belongs to the bar and is used for questions as well as for the low-disk notice, so
    // the caller names the button. Waiting until it is hidden again keeps the next step from
    // running while the box still covers the bar.
    void answerBarBox(const char *button)
    {
        auto *box = bar()->findChild<QQuickWindow *>(QStringLiteral("recordingBarMessageBox"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        click(item(box, QString::fromLatin1(button)));
        QTRY_VERIFY(!box->isVisible());
    }

    void closeErrorBox()
    {
        // Called by name through the meta-object, so a close function defined by the QML type is
        // reached as well as the one of QWindow.
        QMetaObject::invokeMethod(errorBox(), "close");
        QTRY_VERIFY(!errorBox()->isVisible());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root());
        QTRY_VERIFY_WITH_TIMEOUT(root()->isExposed(), 30000);
        // Checked once for the whole run: the cases and helpers below use both windows without
        // testing for null.
        QVERIFY(bar() && errorBox());
    }

    void init()
    {
        // Runs before each case. A case that needs a countdown sets it afterwards, and the two
        // probes are put back because some cases replace them with lambdas that would otherwise
        // refuse captures or report a full disk in the cases that follow.
        NaroSettings::instance()->setRecordingCountdown(0);
        engine()->recordController()->setCaptureCheck(&RecordController::systemCaptureCheck);
        engine()->recordController()->setFreeSpaceSource(&RecordController::systemFreeBytes);
    }

    // What a failed case left behind goes the way the user would take: picking closed, the
    // countdown gone, the recording deleted from the bar.
    void cleanup()
    {
        // Qt Test calls this after passed cases too, so these three calls also run when nothing is
        // open or recording.
        evaluate(QStringLiteral("pickingHolderManager.destructionHolder()"));
        evaluate(QStringLiteral("countdownWidnowLoader.itemVisible = false"));
        evaluate(QStringLiteral("deleteRecording()"));
        if (errorBox()->isVisible())
            closeErrorBox();
        // The state may settle a little after the calls above. The next case must not begin while
        // picking, a countdown or a recording still holds the home window back.
        QTRY_VERIFY(canShowHome());
    }

    // The recording bar's shadow is made once the home window has drawn, while the bar is still
    // hidden: neither the program's first frame nor the first recording waits for it. (Shadows
    // are drawn while a compositing manager runs; here there is none, so the theme is told.)
    void barShadowIsMadeOnceTheHomeWindowDrew()
    {
        QVERIFY(!bar()->isVisible());
        QObject *panel = bar()->findChild<QObject *>(QStringLiteral("recordingBarPanel"));
        QVERIFY(panel);
        // The preparation happens after the home window has drawn, at no fixed moment, so it is
        // waited for. The bar is checked as hidden both before and after, which shows that the
        // shadow did not need the bar on the screen.
        QTRY_VERIFY(evaluate(QStringLiteral("recordingBar.shadowPrepared")).toBool());
        evaluate(QStringLiteral("NaroTheme.layerEnable = true"));
        // "layer.enabled" is a grouped property, which QObject::property() cannot resolve. The
        // value is kept and the theme switched back before the check, because a failing QVERIFY
        // leaves the function at once and would leave shadows on for later cases.
        const bool shadowOn = QQmlProperty::read(panel, QStringLiteral("layer.enabled")).toBool();
        evaluate(QStringLiteral("NaroTheme.layerEnable = false"));
        QVERIFY(shadowOn);
        QVERIFY(!bar()->isVisible());
    }

    // Only the first update result after start-up is offered; later ones belong to the
    // settings' own checks.
    void updateOfferAnswersTheFirstResultOnly()
    {
        QObject *helper = evaluate(QStringLiteral("QmlHelper")).value<QObject *>();
        QVERIFY(helper);
        // Looks through the top-level windows because the dialog is not reached through the root
        // document. Hidden ones are skipped, so a dialog that was closed but still exists does not
        // count.
        auto dialogs = [] {
            QList<QWindow *> found;
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (window->objectName() == QLatin1String("checkUpdateDialog") && window->isVisible())
                    found << window;
            }
            return found;
        };
        QVERIFY(dialogs().isEmpty());
        QMetaObject::invokeMethod(helper, "checkUpdateResult", Q_ARG(QString, QStringLiteral("9.1.0")),
                                  Q_ARG(QString, QStringLiteral("Faster")), Q_ARG(QString, QStringLiteral("https://example.invalid/")),
                                  Q_ARG(bool, false));
        QTRY_COMPARE(dialogs().size(), 1);
        QWindow *dialog = dialogs().first();
        QCOMPARE(dialog->property("newVersion").toString(), QStringLiteral("9.1.0"));
        QCOMPARE(dialog->property("checkState").toInt(), 1);
        // Disabled connections no longer react to the helper's signal, which is why the second
        // result further down brings no dialog.
        QVERIFY(!evaluate(QStringLiteral("startupUpdateConnections.enabled")).toBool());
        dialog->close();
        QTRY_VERIFY(dialogs().isEmpty());
        QMetaObject::invokeMethod(helper, "checkUpdateResult", Q_ARG(QString, QStringLiteral("9.2.0")),
                                  Q_ARG(QString, QString()), Q_ARG(QString, QString()), Q_ARG(bool, false));
        // There is nothing to wait for when no dialog is expected, so one round of events gives a
        // wrongly requested one the chance to appear before the check.
        QCoreApplication::processEvents();
        QVERIFY(dialogs().isEmpty());
    }

    void customRegionRecordsAndOpensTheEditor()
    {
        // Something moving under the area, so that every capture tick has a frame: painted by a
        // process of its own, which a busy recorder does not hold up.
        QProcess desktop;
        desktop.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--animate")});
        QVERIFY(desktop.waitForStarted());
        // The child prints nothing before its window is on the screen, so its first output is
        // enough of a signal and the text need not be compared.
        QVERIFY(desktop.waitForReadyRead(30000));

        // "Custom" on the home window.
        root()->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(root()));
        QQuickItem *custom = item(root(), QStringLiteral("customTypeButton"));
        QVERIFY(custom);
        // Until the layout has run, the button may have no width, and a click could not hit it.
        QTRY_VERIFY(custom->isVisible() && custom->width() > 0);
        click(custom);
        QTRY_VERIFY(evaluate(QStringLiteral("pickingHolderManager.screenWindowList.length")).toInt() > 0);
        QQuickWindow *holder = windowOf(evaluate(QStringLiteral("pickingHolderManager.screenWindowList[0]")));
        QVERIFY(holder);
        QVERIFY(!canShowHome());
        QVERIFY(QTest::qWaitForWindowExposed(holder));
        QTRY_VERIFY(item(holder, QStringLiteral("sizePanel")) && item(holder, QStringLiteral("sizePanel"))->isVisible());
        click(item(holder, QStringLiteral("startRegionButton")));

        // Countdown 0: straight to the bar, with the border around the area just picked.
        waitForRecording();
        QVERIFY(!root()->isVisible());
        // Nothing was dragged, so this is the region that picking offers by itself: 60 % of a 1920
        // by 1080 screen, centred. 1920 * 0.6 = 1152 leaves (1920 - 1152) / 2 = 384 at the left;
        // 1080 * 0.6 = 648 leaves 216 at the top.
        QCOMPARE(root()->property("readyStartRecordPixRect").toRectF(), QRectF(384, 216, 1152, 648));
        auto *border = qobject_cast<QQuickWindow *>(bar()->property("borderWindow").value<QObject *>());
        QTRY_VERIFY(border->isVisible());
        QCOMPARE(border->property("areaX").toReal(), 384.0);
        QCOMPARE(border->property("areaW").toReal(), 1152.0);
        // The area ends at y = 216 + 648 = 864, so the bar stands 60 below it. The window manager
        // may move the bar after it is shown, hence the wait.
        QTRY_COMPARE(bar()->position(), QPoint(1481, 924));
        QVERIFY(!canShowHome());

        // The tray and a second program start leave the home window hidden while recording.
        program()->tray()->openAction()->trigger();
        // Created before the second program starts, so that its signal is not missed. The signal
        // is named as text because it is looked up on the application object's real class at run
        // time.
        QSignalSpy wake(qApp, SIGNAL(showActionDeskSignal()));
        QProcess second;
        second.start(QStringLiteral(VELREC_RECORDER_PROGRAM), {});
        QVERIFY(second.waitForFinished(60000));
        // The second program gives up with 1 and leaves the running recorder to answer; the signal
        // shows that the request arrived, and the next check that it did not bring up the home
        // window.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(wake.wait(15000));
        QVERIFY(!root()->isVisible());

        // In milliseconds. It guarantees the 3.0 seconds that the project's duration is tested
        // against below.
        QTRY_VERIFY_WITH_TIMEOUT(engine()->recordDuration() >= 3000, 15000);
        clickStop();
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle, 30000);
        QVERIFY(!bar()->isVisible());
        QVERIFY(!border->isVisible());
        // After an ordinary stop the home window is minimised, making room for the editor; the
        // disk-space stop and a deleted recording bring it back in full instead.
        QTRY_COMPARE_WITH_TIMEOUT(root()->visibility(), QWindow::Minimized, 10000);

        // The editor was started on the project with the service's address.
        QTRY_VERIFY_WITH_TIMEOUT(!editorLog().isEmpty(), 15000);
        // The log holds one argument per line. No earlier case starts an editor, so the first four
        // lines belong to this recording.
        const QStringList arguments = editorLog().split(QLatin1Char('\n'));
        QVERIFY(arguments.size() >= 4);
        QCOMPARE(arguments.at(0), QStringLiteral("--project"));
        const QString project = arguments.at(1);
        QCOMPARE(arguments.at(2), QStringLiteral("--server"));
        QCOMPARE(arguments.at(3), RecordServiceAddress::url());
        QVERIFY2(project.endsWith(QStringLiteral(".kwtp")) && QFileInfo::exists(project), qPrintable(project));

        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        const double seconds = metadata.value(QStringLiteral("duration")).toDouble() / 1000.0;
        QVERIFY2(seconds >= 3.0, qPrintable(QString::number(seconds)));
        // Media lie beside the project file in assets/ followed by the session id, which is read
        // from the project itself and not guessed from folder names.
        const QString assets = QFileInfo(project).absolutePath() + QStringLiteral("/assets/")
                               + metadata.value(QStringLiteral("sessionId")).toString();
        const QStringList videos = filesIn(assets, {QStringLiteral("*.mp4")});
        QCOMPARE(videos.size(), videoLayers().size());
        for (const QString &video : videos) {
            const double decoded = decodedSeconds(video);
            const QString streams = VelRecTest::runFfprobe({QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-show_entries"), QStringLiteral("stream=start_time,duration,nb_frames"), video});
            // With a project of 3.4 s, each video may last from 3.2 to 3.6 s. An unreadable file
            // gives -1, which is at least 4 away from a duration of 3 or more and fails too. The
            // stream details serve the failure message alone.
            QVERIFY2(qAbs(decoded - seconds) <= 0.2, qPrintable(QStringLiteral("%1: %2 s of %3 s %4").arg(video).arg(decoded).arg(seconds).arg(streams)));
        }
        QVERIFY(QFileInfo(assets + QStringLiteral("/thumbnail.jpg")).size() > 0);
        const QStringList tracks = filesIn(assets, {QStringLiteral("mouse_screen*.mtrack*")});
        QCOMPARE(tracks.size(), 1);
        QVERIFY(QFileInfo(tracks.first()).size() > 0);

        // The last recording's length (fractions kept) and kind.
        const double lastSeconds = NaroSettings::instance()->value(QStringLiteral("Record/lastRecordSeconds"), 0).toDouble();
        QVERIFY2(qAbs(lastSeconds - seconds) < 0.5, qPrintable(QString::number(lastSeconds)));
        QCOMPARE(NaroSettings::instance()->value(QStringLiteral("Record/lastRecordType")).toString(),
                 QStringLiteral("Custom"));
        // The sender is a separate process, so the event may come late. This is the first
        // recording of the run, so any "Custom" start event found is its own.
        QTRY_VERIFY_WITH_TIMEOUT(!startAttributes(QStringLiteral("Custom")).isEmpty(), 15000);
        const QJsonObject started = startAttributes(QStringLiteral("Custom"));
        QCOMPARE(started.value(QStringLiteral("SecordMode")).toString(), QStringLiteral("Custom"));
        QCOMPARE(started.value(QStringLiteral("RecordSize")).toString(), QStringLiteral("1152*648"));
        QCOMPARE(started.value(QStringLiteral("Quality")).toString(), QStringLiteral("High"));
        QCOMPARE(started.value(QStringLiteral("Countdown")).toInt(), 0);
        // No window was chosen, so there is no content to name. A missing key would read as an
        // empty string as well.
        QCOMPARE(started.value(QStringLiteral("RecordContent")).toString(), QString());
        QCOMPARE(started.value(QStringLiteral("SystemAudio")).toString(), QStringLiteral("All"));

        desktop.kill();
        desktop.waitForFinished();

        // Back from minimised by the tray once idle.
        program()->tray()->openAction()->trigger();
        // A minimised window still counts as visible in Qt, so the second condition is needed to
        // prove that it was really restored.
        QTRY_VERIFY(root()->isVisible() && root()->visibility() != QWindow::Minimized);
    }

    void windowPathRecordsTheHelperWindow()
    {
        TestWindows windows;
        QVERIFY(windows.ready());
        // Lends its process id to the helper window, so that the window appears to belong to a
        // program other than this test, in whose process the recorder itself runs.
        QProcess owner;
        owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(owner.waitForStarted());
        TestWindows::Spec spec;
        spec.rect = QRect(400, 300, 480, 270);
        spec.title = QStringLiteral("Helper");
        spec.pid = owner.processId();
        // Without a title bar and borders the window's outer rectangle is exactly spec.rect, which
        // the frame, the layer and the reported size are compared with.
        spec.undecorated = true;
        QVERIFY(windows.waitViewable(windows.create(spec)));

        chooseRecordType(QStringLiteral("Window"));
        QQuickWindow *chooser = windowOf(root()->property("selectRecordWindow"));
        QVERIFY(chooser);
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        QVERIFY(!canShowHome());
        // The home window is tied to whichever window leads the choice: the chooser now, the frame
        // after a window is clicked, and none once recording has begun.
        QCOMPARE(root()->transientParent(), chooser);
        QQuickItem *cell = nullptr;
        // The chooser fills its cells over time, so the whole expression is evaluated again until
        // the cell turns up. Cells not made yet give null and are skipped, and cell keeps its
        // value for the click below.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (int i = 0; i < 10 && !cell; ++i) {
                QQuickItem *candidate = item(chooser, QStringLiteral("windowCell_%1").arg(i));
                if (candidate && candidate->property("windowName").toString() == QLatin1String("Helper"))
                    cell = candidate;
            }
            return cell != nullptr;
        }(), 15000);
        click(cell->findChild<QQuickItem *>(QStringLiteral("thumbnailMouse")));

        QTRY_VERIFY(windowOf(root()->property("selectBorderWindow")));
        QQuickWindow *frame = windowOf(root()->property("selectBorderWindow"));
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // Around the chosen window, also on a scaled screen, where the frame is placed in
        // logical coordinates and the window's rectangle is in pixels.
        const qreal ratio = frame->devicePixelRatio();
        // At ratio 1 the frame must enclose 400,300 480x270 and be narrower than 480 + 40 = 520
        // pixels; at ratio 2 the limit is 480 + 80 = 560. The lower bound shows that it surrounds
        // the window, the upper one that it fits this window and not the whole screen.
        QTRY_VERIFY2(QRectF(frame->x() * ratio, frame->y() * ratio, frame->width() * ratio, frame->height() * ratio)
                             .contains(QRectF(spec.rect))
                         && frame->width() * ratio < spec.rect.width() + 40 * ratio,
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 at ratio %5").arg(frame->x()).arg(frame->y())
                                    .arg(frame->width()).arg(frame->height()).arg(ratio)));
        QVERIFY(!chooser->isVisible());
        QCOMPARE(root()->transientParent(), frame);
        click(item(frame, QStringLiteral("startWindowButton")));

        waitForRecording();
        QCOMPARE(root()->property("readyStartRecordPixRect").toRectF(), QRectF(spec.rect));
        const QList<LayerInfo *> layers = videoLayers();
        QCOMPARE(layers.size(), 1);
        // A window is recorded as a region of the screen: one layer whose source region is the
        // window's rectangle in pixels.
        QCOMPARE(layers.first()->sourceRegion(), spec.rect);
        QCOMPARE(root()->property("currentRecordSource").toString(), QStringLiteral("Window"));
        QVERIFY(!root()->transientParent());
        // No process picked in the chooser: the window's own name is what was recorded.
        QTRY_VERIFY_WITH_TIMEOUT(!startAttributes(QStringLiteral("Window")).isEmpty(), 15000);
        QCOMPARE(startAttributes(QStringLiteral("Window")).value(QStringLiteral("RecordContent")).toString(),
                 QStringLiteral("Helper"));
        QCOMPARE(startAttributes(QStringLiteral("Window")).value(QStringLiteral("RecordSize")).toString(),
                 QStringLiteral("480*270"));

        // Deleted from the bar: nothing kept, home back.
        const QString folder = engine()->recordController()->recordSession()->sessionFolder();
        QVERIFY(QFileInfo::exists(folder));
        QVERIFY(QTest::qWaitForWindowExposed(bar()));
        click(item(bar(), QStringLiteral("deleteRecordButton")));
        answerBarBox("acceptButton");
        QTRY_COMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!bar()->isVisible());
        QTRY_VERIFY(root()->isVisible());
        owner.kill();
        owner.waitForFinished();
    }

    void wholeScreenPathRecordsTheScreen()
    {
        chooseRecordType(QStringLiteral("Screen"));
        QTRY_VERIFY(evaluate(QStringLiteral("pickingHolderManager.screenWindowList.length")).toInt() > 0);
        QQuickWindow *holder = windowOf(evaluate(QStringLiteral("pickingHolderManager.screenWindowList[0]")));
        QVERIFY(QTest::qWaitForWindowExposed(holder));
        QQuickItem *start = item(holder, QStringLiteral("startFullButton"));
        QTRY_VERIFY(start && start->isVisible() && start->width() > 0);
        click(start);
        waitForRecording();
        QCOMPARE(root()->property("currentRecordSource").toString(), QStringLiteral("Display"));
        // The test screen has to be 1920 by 1080; the region offered in the first recording and
        // the out-of-range region below depend on the same size.
        QCOMPARE(root()->property("readyStartRecordPixRect").toRectF(), QRectF(0, 0, 1920, 1080));
        const QList<LayerInfo *> layers = videoLayers();
        QCOMPARE(layers.size(), 1);
        // "Screen ", the screen's number from 1 and its name, nothing between.
        QCOMPARE(layers.first()->layerName(), QStringLiteral("Screen 1") + QGuiApplication::screens().first()->name());
        // An empty region stands for the whole screen, unlike the window path, where the layer
        // carries the rectangle.
        QVERIFY(layers.first()->sourceRegion().isEmpty());
        clickStop();
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle, 30000);
        // The log still holds the editor start of the custom region case, so the second
        // "--project" is the one from this recording.
        QTRY_VERIFY_WITH_TIMEOUT(editorLog().count(QStringLiteral("--project")) >= 2, 15000);
        QCOMPARE(NaroSettings::instance()->value(QStringLiteral("Record/lastRecordType")).toString(),
                 QStringLiteral("Display"));
    }

    void refusedLayerShowsTheEngineText()
    {
        const bool homeShown = root()->isVisible();
        // Past the right and bottom edges of the only screen.
        pickArea(QRect(1800, 900, 400, 400));
        QTRY_VERIFY(errorBox()->isVisible());
        // Only the beginning is compared, so the engine may add details after it; the full text is
        // printed on failure.
        QVERIFY2(errorBox()->property("messageText").toString().startsWith(QStringLiteral("选择的区域超出屏幕范围")),
                 qPrintable(errorBox()->property("messageText").toString()));
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        QVERIFY(!evaluate(QStringLiteral("countdownWidnowLoader.itemVisible")).toBool());
        QVERIFY(!bar()->isVisible());
        // A refused area leaves the home window as it was, shown or hidden. A start that fails
        // later does bring it up, as the next case shows.
        QCOMPARE(root()->isVisible(), homeShown);
    }

    void startFailureHidesTheBarAndShowsHome()
    {
        const QString refusal = QStringLiteral("capture is not possible here");
        // A non-empty text from the check refuses the capture and is shown to the user word for
        // word. The lambda holds its own copy because the controller keeps it after this function
        // ends, until init() replaces it.
        engine()->recordController()->setCaptureCheck([refusal] { return refusal; });
        // Hidden first, so that finding it visible below proves that the failure brought it back.
        root()->hide();
        chooseRecordType(QStringLiteral("Custom"));
        pickArea(QRect(100, 100, 640, 360));
        QTRY_VERIFY(errorBox()->isVisible());
        QCOMPARE(errorBox()->property("messageText").toString(), refusal);
        QVERIFY(!bar()->isVisible());
        QVERIFY(!qobject_cast<QQuickWindow *>(bar()->property("borderWindow").value<QObject *>())->isVisible());
        QVERIFY(root()->isVisible());
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        QVERIFY(canShowHome());

        // No start reported: the cancel event sent after it arrives with no start before it.
        const qsizetype startsBefore = sent().count(QStringLiteral("Start_Recording"));
        evaluate(QStringLiteral("InfoRecord.cancelRecording('Custom')"));
        QTRY_VERIFY_WITH_TIMEOUT(sent().count(QStringLiteral("Click_CancelRecord")) > 0, 15000);
        QCOMPARE(sent().count(QStringLiteral("Start_Recording")), startsBefore);
    }

    void restartThatCannotStartShowsHome()
    {
        root()->hide();
        pickArea(QRect(100, 100, 640, 360));
        waitForRecording();
        QVERIFY(!root()->isVisible());
        const QString refusal = QStringLiteral("capture went away");
        // Replaced only after the first start has succeeded, so the refusal meets the restart and
        // nothing before it.
        engine()->recordController()->setCaptureCheck([refusal] { return refusal; });
        QVERIFY(QTest::qWaitForWindowExposed(bar()));
        click(item(bar(), QStringLiteral("restartRecordButton")));
        answerBarBox("acceptButton");
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        QTRY_VERIFY(!bar()->isVisible());
        QTRY_VERIFY(root()->isVisible());
        QTRY_VERIFY(errorBox()->isVisible());
        // A failed restart shows this fixed text, not the reason given by the check, unlike a
        // failed first start.
        QCOMPARE(errorBox()->property("messageText").toString(), QStringLiteral("Failed to restart recording"));
        QVERIFY(canShowHome());
    }

    void countdownRunsOutIntoTheRecording()
    {
        // Replaces the 0 from init(), so the recording has to pass through the countdown window.
        // The engine stays idle until it has run out.
        NaroSettings::instance()->setRecordingCountdown(1);
        pickArea(QRect(300, 200, 800, 500));
        QVERIFY(evaluate(QStringLiteral("countdownWidnowLoader.itemVisible")).toBool());
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        waitForRecording();
        QVERIFY(!evaluate(QStringLiteral("countdownWidnowLoader.itemVisible")).toBool());
        // The window goes a little after itemVisible turns false, so its disappearance is waited
        // for separately.
        QTRY_VERIFY(!evaluate(QStringLiteral("countdownWidnowLoader.itemWindow")).value<QObject *>());
        QVERIFY(!root()->isVisible());
        QCOMPARE(root()->property("readyStartRecordPixRect").toRectF(), QRectF(300, 200, 800, 500));
    }

    void countdownCoversTheAreaAndCancelBringsHomeBack()
    {
        // Longer than in the case before, because the window has to be checked and its cancel
        // button clicked while the countdown is still running.
        NaroSettings::instance()->setRecordingCountdown(3);
        const qsizetype cancelsBefore = sent().count(QStringLiteral("Click_CancelRecord Attribute"));
        chooseRecordType(QStringLiteral("Custom"));
        pickArea(QRect(300, 200, 800, 500));
        QVERIFY(evaluate(QStringLiteral("countdownWidnowLoader.itemVisible")).toBool());
        QQuickWindow *countdown = windowOf(evaluate(QStringLiteral("countdownWidnowLoader.itemWindow")));
        QVERIFY(countdown);
        // The countdown covers exactly the picked area. The window manager may place it after it
        // is made, so the geometry is given time to settle.
        QTRY_COMPARE(countdown->geometry(), QRect(300, 200, 800, 500));
        QVERIFY(!root()->isVisible());
        QVERIFY(!canShowHome());
        // Opening from the tray has no effect during a countdown, just as during a recording.
        program()->tray()->openAction()->trigger();
        QVERIFY(!root()->isVisible());

        QVERIFY(QTest::qWaitForWindowExposed(countdown));
        click(item(countdown, QStringLiteral("cancelCountdownButton")));
        QTRY_VERIFY(root()->isVisible());
        QVERIFY(!evaluate(QStringLiteral("countdownWidnowLoader.itemVisible")).toBool());
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        QVERIFY(!bar()->isVisible());
        QVERIFY(canShowHome());
        QTRY_VERIFY_WITH_TIMEOUT(sent().count(QStringLiteral("Click_CancelRecord")) > cancelsBefore, 15000);
    }

    // The hide options go to the engine only from a setting that is on, and are taken back at the
    // end; a setting turned off later leaves the desktop as it is.
    void desktopOptionsFollowTheSettings()
    {
        NaroSettings *settings = NaroSettings::instance();
        // One option on and the other off, so that a mix-up of the two would show in the engine's
        // flags and in the reported setting.
        settings->setHideDesktopIcons(true);
        settings->setHideTaskbar(false);
        pickArea(QRect(100, 100, 640, 360));
        waitForRecording();
        QVERIFY(engine()->hideDesktopIconsOnRecord());
        QVERIFY(!engine()->hideTaskbarOnRecord());
        // Earlier cases have left "Custom" start events in the log, so a non-empty result alone
        // proves nothing. Waiting for the value "Hide icon" waits for the event of this recording.
        QTRY_VERIFY_WITH_TIMEOUT(!startAttributes(QStringLiteral("Custom")).isEmpty()
                                     && startAttributes(QStringLiteral("Custom")).value(QStringLiteral("DesktopSetting"))
                                            == QStringLiteral("Hide icon"),
                                 15000);
        click(item(bar(), QStringLiteral("deleteRecordButton")));
        answerBarBox("acceptButton");
        QTRY_COMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        // The setting is still on, so this shows the engine's flag being taken back by the end of
        // the recording and not by a change of the setting.
        QVERIFY(!engine()->hideDesktopIconsOnRecord());

        settings->setHideDesktopIcons(false);
        pickArea(QRect(100, 100, 640, 360));
        waitForRecording();
        QVERIFY(!engine()->hideDesktopIconsOnRecord());
        clickStop();
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle, 30000);
    }

    void lowDiskStopKeepsTheRecordingAndSaysSo()
    {
        const QString editorBefore = editorLog();
        chooseRecordType(QStringLiteral("Custom"));
        pickArea(QRect(100, 100, 640, 360));
        waitForRecording();
        // Gives the recording half a second of content, so that there is something to keep when it
        // is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(engine()->recordDuration() >= 500, 10000);
        // Set up before the free space drops, so the stop cannot happen unobserved.
        QSignalSpy diskStop(engine(), &OrvaneEngine::recordStoppedDueToDiskSpace);
        // Reports 10 MiB, 10485760 bytes, free for whatever path is asked about. The controller
        // notices it during the recording, without any call from the test.
        engine()->recordController()->setFreeSpaceSource([](const QString &) { return qint64(10) * 1024 * 1024; });
        QVERIFY(diskStop.wait(30000));
        // The signal's second argument is the path of the saved project, which is then looked for
        // on disk and in the history.
        const QString project = diskStop.at(0).at(1).toString();
        auto *box = bar()->findChild<QQuickWindow *>(QStringLiteral("recordingBarMessageBox"));
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->property("messageText").toString(), QStringLiteral("Recording stopped due to low disk space."));
        QVERIFY(box->property("subMessageText").toString().contains(QStringLiteral("saved")));
        answerBarBox("acceptButton");

        QVERIFY(!bar()->isVisible());
        QTRY_VERIFY(root()->isVisible());
        // No editor opens after this stop, so the home window returns at normal size and is not
        // minimised.
        QVERIFY(root()->visibility() != QWindow::Minimized);
        QVERIFY(QFileInfo::exists(project));
        HistoryListModel *history = engine()->historyListModel();
        QStringList listed;
        for (int row = 0; row < history->rowCount(); ++row)
            listed << history->get(row).value(QStringLiteral("filePath")).toString();
        QVERIFY2(listed.contains(project), qPrintable(listed.join(QLatin1Char(','))));
        // Compared with the text from before the recording, because the log already contains the
        // editor starts of earlier cases.
        QCOMPARE(editorLog(), editorBefore);

        // A history entry removed here is announced to every editor, and this list reloads.
        QSignalSpy announced(program()->recordService(), SIGNAL(historyListChanged()));
        QVERIFY(history->removeHistoryByPath(project));
        // The announcement may come during the removal itself or later, so the number of signals
        // is polled; waiting for a new one would miss one already received.
        QTRY_VERIFY_WITH_TIMEOUT(announced.size() > 0, 5000);
    }

private:
    // The work folder, without a slash at its end; the stub sender and the stub editor leave their
    // logs in it.
    QString m_work;
};

// The moving desktop under the recorded area: a full-screen window below the others that says
// "shown" once it is on the screen.
int animate(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    AnimatedWindow desktop(movingStripe(80));
    desktop.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    desktop.setGeometry(0, 0, 1920, 1080);
    desktop.show();
    // On failure the process ends without printing anything, and the waiting test sees that as
    // missing output.
    if (!QTest::qWaitForWindowExposed(&desktop))
        return 1;
    // Asked for again once the window is on the screen, in addition to the flag above, so that the
    // recorder's windows stay above it and can be clicked.
    desktop.lower();
    std::printf("shown\n");
    // Output to a pipe is held in a buffer; without the flush the line would stay there and the
    // test would wait out its 30 seconds.
    std::fflush(stdout);
    // Runs until the test kills the process.
    return app.exec();
}

int main(int argc, char *argv[])
{
    // Decided before the recorder is set up, so the child that paints the desktop has no recorder
    // of its own.
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return animate(argc, argv);
    return RecorderScreens::run<TestRecordFlow>(argc, argv);
}

#include "tst_record_flow.moc"
