// The recording bar over a real recording of the engine: where it stands, what its buttons do
// to the engine, what it asks first, and the stop for lack of disk space.
#include "RecorderScreensTest.h"

#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "screen/CaptureExclusionRegistry.h"

#include <QFileInfo>

using namespace RecorderScreens;

namespace {
const QString kBarUrl = QStringLiteral("qrc:/qml/RecordBar/RecordingBar.qml");

// Asks the controller each time, since a restart changes the folder; empty when there is no
// session.
QString sessionFolder()
{
    RecordSession *session = engine()->recordController()->recordSession();
    return session ? session->sessionFolder() : QString();
}
} // namespace

// One bar window serves all the cases, and so does the engine. Each case that records therefore
// ends idle, and cases put back the theme or pointer they changed.
class TestRecordBar : public QObject
{
    Q_OBJECT
public:
    explicit TestRecordBar(const QString &work) : m_work(work) {}

private:
    QQuickWindow *box() const { return m_bar->findChild<QQuickWindow *>(QStringLiteral("recordingBarMessageBox")); }
    // The border is a separate window held in a QML property; the cast gives null when none is
    // set.
    QQuickWindow *border() const { return qobject_cast<QQuickWindow *>(m_bar->property("borderWindow").value<QObject *>()); }

    void startRecording()
    {
        // The low disk space case swaps this source for a fixed number, so every recording begins
        // by putting the real one back.
        engine()->recordController()->setFreeSpaceSource(&RecordController::systemFreeBytes);
        engine()->setRecordOutputDir(m_work + QStringLiteral("/recordings"));
        // The layer stays in the engine between recordings, so it is added only when the list is
        // empty; otherwise each case would stack another one.
        if (engine()->layerManager()->layerListModel()->rowCount() == 0)
            QVERIFY(engine()->addScreenRegionLayer(0, 200, 150, 640, 360, QStringLiteral("Custom Area")));
        QVERIFY(engine()->startRecord());
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording);
    }

    void stopRecording()
    {
        // Makes the call harmless when the recording has already ended, as after a disk space stop
        // or in cleanupTestCase(). A paused recording is stopped too.
        if (engine()->recordStatus() != OrvaneEngine::RecordStatus_Idle)
            engine()->stopRecord();
        // Idle is polled for up to 60 s, so the next case does not start while this recording is
        // still being finished.
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle, 60000);
    }

    // Waits for the box to be on the screen before clicking, since a click on an unexposed window
    // may be lost, and returns only once the box has closed.
    void answer(const char *button)
    {
        QQuickWindow *question = box();
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(question));
        click(item(question, QString::fromLatin1(button)));
        QTRY_VERIFY(!question->isVisible());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root());
        m_bar = createWindow(kBarUrl);
        QVERIFY(m_bar);
        m_bar->setProperty("recordSource", QStringLiteral("Custom"));
    }

    void cleanupTestCase()
    {
        stopRecording();
        // The test object is still alive when run() calls recorder.finish(), so the bar is
        // destroyed here, while the program's QML engine is still in full use.
        m_bar.reset();
    }

    void standsAtTheBottomRight_data()
    {
        QTest::addColumn<QRectF>("recorded");
        QTest::addColumn<bool>("bordered");
        QTest::newRow("no area: no border") << QRectF(0, 0, 0, 0) << false;
        QTest::newRow("area: bordered") << QRectF(200, 150, 640, 360) << true;
    }
    void standsAtTheBottomRight()
    {
        QFETCH(QRectF, recorded);
        QFETCH(bool, bordered);
        // Starts the bar somewhere else, so the position check passes only if the bar moves
        // itself.
        m_bar->setPosition(100, 100);
        m_bar->setProperty("recordPixRect", recorded);
        m_bar->show();
        QMetaObject::invokeMethod(m_bar.get(), "showBorder");
        QCOMPARE(m_bar->size(), QSize(439, 116));
        // Assumes a 1920x1080 screen: 1481 + 439 = 1920 puts the bar at the right edge, and 924 +
        // 116 = 1040 leaves 40 below it.
        QTRY_COMPARE(m_bar->position(), QPoint(1481, 924));
        QCOMPARE(border()->isVisible(), bordered);
        if (bordered) {
            // The border window covers the whole screen; the recorded area reaches it as
            // properties and does not set its geometry.
            QCOMPARE(border()->geometry(), QRect(0, 0, 1920, 1080));
            QCOMPARE(border()->property("areaX").toReal(), 200.0);
            QCOMPARE(border()->property("areaW").toReal(), 640.0);
        }
        // Neither the bar nor its frame ends up in a recording.
        QVERIFY(CaptureExclusionRegistry::instance().isRegistered(m_bar.get()));
        if (bordered)
            QVERIFY(CaptureExclusionRegistry::instance().isRegistered(border()));
        QMetaObject::invokeMethod(m_bar.get(), "hideBorder");
        QVERIFY(!border()->isVisible());
    }

    void restartAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("restarted");
        // Qt Test turns these literals into QString, which the column type needs.
        QTest::newRow("No leaves the recording alone") << "rejectButton" << false;
        QTest::newRow("Yes starts it over") << "acceptButton" << true;
    }
    void restartAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, restarted);
        startRecording();
        m_bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
        const QString before = sessionFolder();
        QVERIFY(QFileInfo::exists(before));
        // Lets some recording build up, so that a restarted duration can be told from a continued
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(engine()->recordDuration() >= 300, 10000);

        click(item(m_bar.get(), QStringLiteral("restartRecordButton")));
        QTRY_VERIFY(box()->isVisible());
        // The box's type tells the questions apart: 0 restart, 1 delete, 2 the disk space notice.
        QCOMPARE(box()->property("type").toInt(), 0);
        QCOMPARE(box()->property("title").toString(), QStringLiteral("Restart Recording"));
        // Read while the question is open. If it says 350 ms, a restart must show less than 350
        // afterwards, and a refusal 350 or more.
        const qint64 durationAtQuestion = engine()->recordDuration();
        answer(button.toLatin1().constData());

        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording);
        if (restarted) {
            QVERIFY(sessionFolder() != before);
            // A restart drops what was recorded: the old session folder is gone from the disk, not
            // just replaced by a new one.
            QVERIFY(!QFileInfo::exists(before));
            QVERIFY(engine()->recordDuration() < durationAtQuestion);
        } else {
            QCOMPARE(sessionFolder(), before);
            QVERIFY(QFileInfo::exists(before));
            QVERIFY(engine()->recordDuration() >= durationAtQuestion);
        }
        stopRecording();
    }

    void pauseAndResume()
    {
        startRecording();
        m_bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
        QQuickItem *pause = item(m_bar.get(), QStringLiteral("pauseRecordButton"));
        QVERIFY(pause);
        QCOMPARE(pause->property("fontText").toString(), QStringLiteral("\ue619"));
        QCOMPARE(pause->property("toolTipText").toString(), QStringLiteral("Pause"));
        click(pause);
        // Compared without polling, so the engine has to change state within the click itself.
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Paused);
        QCOMPARE(pause->property("fontText").toString(), QStringLiteral("\ue618"));
        QCOMPARE(pause->property("toolTipText").toString(), QStringLiteral("Resume"));
        click(pause);
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording);
        QCOMPARE(pause->property("fontText").toString(), QStringLiteral("\ue619"));
        stopRecording();
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("deletions");
        QTest::newRow("No") << "rejectButton" << 0;
        QTest::newRow("Yes") << "acceptButton" << 1;
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, button);
        QFETCH(int, deletions);
        startRecording();
        m_bar->show();
        // The signal is declared in QML and has no C++ member to point to, so the spy finds it by
        // its text signature.
        QSignalSpy deleted(m_bar.get(), SIGNAL(deleteRecord()));
        click(item(m_bar.get(), QStringLiteral("deleteRecordButton")));
        QTRY_VERIFY(box()->isVisible());
        QCOMPARE(box()->property("type").toInt(), 1);
        QCOMPARE(box()->property("messageText").toString(),
                 QStringLiteral("Are you sure you want to delete the recording?"));
        answer(button.toLatin1().constData());
        QCOMPARE(deleted.size(), deletions);
        // The bar only asks; deleting is the flow's.
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording);
        stopRecording();
    }

    void lowDiskSpaceStopKeepsTheRecording()
    {
        startRecording();
        m_bar->show();
        QSignalSpy stopped(m_bar.get(), SIGNAL(stopRecording()));
        // Both spies exist before the free space is lowered, so a stop that comes at once is still
        // seen.
        QSignalSpy diskStop(engine(), &OrvaneEngine::recordStoppedDueToDiskSpace);
        // Reports 100 MiB free (104857600 bytes) for any folder, which the engine must treat as
        // too little to go on.
        engine()->recordController()->setFreeSpaceSource([](const QString &) { return qint64(100) * 1024 * 1024; });
        QVERIFY(diskStop.wait(30000));
        // Back to the real figure before the checks, so the pretended shortage ends with the stop
        // it caused.
        engine()->recordController()->setFreeSpaceSource(&RecordController::systemFreeBytes);
        QCOMPARE(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle);
        // The signal's second argument is the path of the saved project.
        const QString project = diskStop.at(0).at(1).toString();
        QVERIFY2(QFileInfo::exists(project), qPrintable(project));
        QCOMPARE(engine()->historyListModel()->rowCount() > 0, true);

        QTRY_VERIFY(box()->isVisible());
        QCOMPARE(box()->property("type").toInt(), 2);
        QCOMPARE(box()->property("title").toString(), QStringLiteral("Disk Space Warning"));
        QCOMPARE(box()->property("messageText").toString(), QStringLiteral("Recording stopped due to low disk space."));
        QVERIFY(box()->property("subMessageText").toString().contains(QStringLiteral("saved")));
        // The recording has already stopped, so there is nothing to refuse and only the accept
        // button shows.
        QVERIFY(!item(box(), QStringLiteral("rejectButton"))->isVisible());
        QCOMPARE(m_bar->property("diskStopProjectPath").toString(), project);
        answer("acceptButton");
        // The bar passes the stop on only now that the notice has been accepted, and does so once.
        QCOMPARE(stopped.size(), 1);
        QVERIFY(QFileInfo::exists(project));
        // The program's own bar heard the engine too; its box goes, as the user would answer it.
        evaluate(QStringLiteral("recordingBar.messageBox.close()"));
    }

    // A button's tooltip opens whole inside the bar's window, not cut at its edge.
    void tooltipStaysInsideTheBar()
    {
        startRecording();
        m_bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
        QQuickItem *pause = item(m_bar.get(), QStringLiteral("pauseRecordButton"));
        QVERIFY(pause);
        // Mouse coordinates are relative to the window, so the middle of the button is mapped to
        // the scene first.
        QTest::mouseMove(m_bar.get(), pause->mapToScene(QPointF(pause->width() / 2, pause->height() / 2)).toPoint());
        QQuickItem *tip = nullptr;
        // The lookup is repeated on each try, because the tooltip's text item may not exist until
        // the tooltip opens.
        QTRY_VERIFY((tip = item(m_bar.get(), QStringLiteral("toolTipText"))) && tip->isVisible()
                    && tip->property("text").toString() == QLatin1String("Pause"));
        QQuickItem *popup = tip->parentItem();
        QVERIFY(popup);
        // Waits for the fade-in to end, so the geometry and the pictures show the finished
        // tooltip.
        QTRY_VERIFY(popup->opacity() == 1.0);
        const QRectF shown = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        // The whole popup rectangle has to lie within the window, because a window cannot draw
        // beyond its own edge.
        QVERIFY2(QRectF(0, 0, m_bar->width(), m_bar->height()).contains(shown),
                 qPrintable(QStringLiteral("tooltip at %1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                .arg(shown.width()).arg(shown.height())));
        for (int theme : {1, 0}) {
            setTheme(theme);
            saveShot(m_bar.get(), theme ? QStringLiteral("recording-bar-tooltip-light")
                                        : QStringLiteral("recording-bar-tooltip-dark"));
        }
        setTheme(1);
        // Takes the pointer off the button, so the tooltip does not stay open into the next case.
        QTest::mouseMove(m_bar.get(), QPoint(2, 2));
        stopRecording();
    }

    void screenshotsInBothPalettes()
    {
        startRecording();
        m_bar->show();
        // A full second has to be recorded before the text can leave 00:00:00.
        QTRY_VERIFY_WITH_TIMEOUT(engine()->recordDuration() >= 1000, 10000);
        QQuickItem *duration = item(m_bar.get(), QStringLiteral("recordDurationText"));
        // This text holds only from 1 s to just under 2 s, so slow steps should not be put between
        // the two waits.
        QTRY_COMPARE(duration->property("text").toString(), QStringLiteral("00:00:01"));
        // The pointer rests on the time, where no tooltip opens.
        QTest::mouseMove(m_bar.get(), duration->mapToScene(QPointF(duration->width() / 2, 4)).toPoint());
        for (int theme : {1, 0}) {
            setTheme(theme);
            saveShot(m_bar.get(), theme ? QStringLiteral("recording-bar-light") : QStringLiteral("recording-bar-dark"));
        }
        setTheme(1);
        stopRecording();
    }

private:
    QString m_work;
    // Owned here and not by the QML engine: createWindow() hands the window over with C++
    // ownership.
    std::unique_ptr<QQuickWindow> m_bar;
};

int main(int argc, char *argv[])
{
    return RecorderScreens::run<TestRecordBar>(argc, argv);
}

#include "tst_record_bar.moc"
