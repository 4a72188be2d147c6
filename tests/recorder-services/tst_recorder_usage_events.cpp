// The recorder's usage events: the start and exit events of a run, on the screens of this X
// server, and the script the screens report their actions through.
#include "IInfoEvent.h"
#include "NaroSettings.h"
#include "events/RecorderUsageEvents.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {
// The events as the programs hand them to the usage-event object, one line each.
class RecordingEvents : public QObject, public IInfoEvent
{
    Q_OBJECT
public:
    QStringList basic;
    QStringList analytics;
    // Grows together with analytics, so the same index in both lists means the same event. It
    // keeps the raw attributes, which lets a test read single values without parsing the text.
    QList<QVariantMap> analyticsProperties;

    // Does nothing, because the recorder needs no set-up: isInitialized() is true from the
    // beginning and waitForDone() returns at once.
    void initialize(const QString &, const QString &, const QString &) override {}
    // Invokable so that InfoRecord.js can call it on the context property gOrvaneInfoEvent. The
    // defaults allow a call to leave out attributes and source.
    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity, const QVariantMap &attributes = {},
                              const QString &source = {}) override
    {
        // One arg() call with several strings fills the places in a single pass, so a "%1" inside
        // an attribute is left alone. Window "Home" and activity "Click_Close" with nothing else
        // give "Home|Click_Close|{}|", where the last bar is followed by the empty source.
        basic << QStringLiteral("%1|%2|%3|%4").arg(window, activity, json(attributes), source);
    }
    Q_INVOKABLE void sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributes = {},
                                const QString &source = {}) override
    {
        analytics << QStringLiteral("%1|%2|%3|%4").arg(window, activity, json(attributes), source);
        analyticsProperties << attributes;
    }
    void profileIncrement(const QString &, int) override {}
    bool waitForDone(int) override { return true; }
    bool isInitialized() const override { return true; }

    static QString json(const QVariantMap &map)
    {
        // QJsonObject orders its keys, so the text does not depend on the order in which
        // attributes were inserted. That is why Camera comes first in the expected startRecording
        // line although the call names SecordMode first.
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    }
};

// Stands in for a microphone or camera list: one row for each name, readable through a single
// named role.
class Devices : public QStandardItemModel
{
public:
    Devices(const QByteArray &roleName, const QStringList &names)
        : m_roleName(roleName)
    {
        for (const QString &name : names) {
            auto *item = new QStandardItem;
            item->setData(name, Qt::UserRole + 1);
            // The model takes ownership of the item, so it is not deleted here.
            appendRow(item);
        }
    }
    // Replaces the default role names, so the given name is the only one a reader can find. Its
    // number has to be the one the constructor stores the text under.
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, m_roleName}}; }

private:
    QByteArray m_roleName;
};
} // namespace

class TestRecorderUsageEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The version set here comes back as VersionNum in the start event. The names are in place
        // before the first test asks for NaroSettings.
        QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
        QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    }

    // The text carries physical pixels: each side of the logical size times the ratio, then
    // rounded. 1280x720 at 1.5 gives 1920x1080.
    void screenText_data()
    {
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QSizeF(1920, 1080) << 1.0 << "screen2(1920x1080)";
        QTest::newRow("scaled 1.5") << QSizeF(1280, 720) << 1.5 << "screen2(1920x1080)";
        // 101 x 1.5 = 151.5 becomes 152 and 99 x 1.5 = 148.5 becomes 149. Rounding halves to even
        // would give 148 for the second side.
        QTest::newRow("halves away from zero") << QSizeF(101, 99) << 1.5 << "screen2(152x149)";
        // The product is rounded, not the logical size: 1366.5 x 1.25 = 1708.125 gives 1708, while
        // rounding up to 1367 first would give 1709.
        QTest::newRow("fractional logical size") << QSizeF(1366.5, 768) << 1.25 << "screen2(1708x960)";
    }
    void screenText()
    {
        QFETCH(QSizeF, logical);
        QFETCH(qreal, ratio);
        QFETCH(QString, text);
        QCOMPARE(RecorderUsageEvents::screenText(2, logical, ratio), text);
    }

    // Runs on an X server split into two monitors, scaled 1.5; the first start of this settings file.
    void startEvents()
    {
        // A precondition on the X server: the sizes expected below belong to this two-monitor
        // layout.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        RecordingEvents events;
        Devices noMicrophones("deviceName", {});
        Devices noCameras("cameraDisplayName", {});
        NaroSettings &settings = *NaroSettings::instance();
        // The first call with these settings sends two analytics events in a fixed order,
        // Info_Start and then Info_FirstRun, but just one basic event.
        RecorderUsageEvents::sendStartEvents(events, settings, &noMicrophones, &noCameras);

        QCOMPARE(events.analytics.size(), 2);
        // Analytics events are sent with an empty window, so their lines begin with the bar.
        QVERIFY(events.analytics.at(0).startsWith(QStringLiteral("|Info_Start|")));
        const QVariantMap start = events.analyticsProperties.at(0);
        QCOMPARE(start.value("e_screen_number_vrx").toInt(), 2);
        // Screens are numbered from 1 and given in physical pixels: at scale 1.5 a logical 800x720
        // reads as 1200x1080, and 480x400 as 720x600.
        QCOMPARE(start.value("e_screen_resolution_vrx").toStringList(),
                 (QStringList{QStringLiteral("screen1(1200x1080)"), QStringLiteral("screen2(720x600)")}));
        QCOMPARE(start.value("e_mic_number_vrx").toInt(), 0);
        QCOMPARE(start.value("e_mic_type_vrx").toStringList(), QStringList());
        QCOMPARE(start.value("e_camera_number_vrx").toInt(), 0);
        QCOMPARE(start.value("e_camera_type_vrx").toStringList(), QStringList());
        // The build number is taken from the settings, so the expected text follows whatever build
        // is under test.
        QCOMPARE(events.basic,
                 QStringList(QStringLiteral("Launch|Info_Start|{\"Build\":\"%1\",\"VersionNum\":\"2.0.0\"}|")
                                 .arg(settings.buildNumber())));
        QCOMPARE(events.analytics.at(1), QStringLiteral("|Info_FirstRun|{}|"));

        // The next start of the same settings file is no first run; device rows are numbered.
        RecordingEvents again;
        Devices microphones("deviceName", {QStringLiteral("CI-Mic"), QStringLiteral("USB Mic")});
        Devices cameras("cameraDisplayName", {QStringLiteral("Fake Camera")});
        RecorderUsageEvents::sendStartEvents(again, settings, &microphones, &cameras);
        QCOMPARE(again.analytics.size(), 1);
        const QVariantMap second = again.analyticsProperties.at(0);
        QCOMPARE(second.value("e_mic_number_vrx").toInt(), 2);
        // Row 0 becomes mic1 and row 1 mic2, in the order of the model.
        QCOMPARE(second.value("e_mic_type_vrx").toStringList(),
                 (QStringList{QStringLiteral("mic1(CI-Mic)"), QStringLiteral("mic2(USB Mic)")}));
        QCOMPARE(second.value("e_camera_type_vrx").toStringList(), QStringList(QStringLiteral("camera1(Fake Camera)")));
    }

    void exitEvent_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("normal end") << 0u << "Success";
        // 143 counts as success just like 0, whereas the code 1 in the next row is a failure.
        QTest::newRow("end of session") << 143u << "Success";
        QTest::newRow("another instance") << 1u << "Failed";
        // As an unsigned 32-bit value this is 4294967295, and the event must show that number and
        // not -1.
        QTest::newRow("root screen failed (-1)") << uint(-1) << "Failed";
    }
    void exitEvent()
    {
        QFETCH(uint, code);
        QFETCH(QString, status);
        RecordingEvents events;
        // The 75 is the duration, which has to arrive unchanged in e_duration_vrx.
        RecorderUsageEvents::sendExitEvent(events, 75, code);
        QCOMPARE(events.analytics,
                 QStringList(QStringLiteral("|Info_Exit|{\"e_code\":%1,\"e_duration_vrx\":75,\"e_status\":\"%2\"}|")
                                 .arg(code)
                                 .arg(status)));
        // The basic exit event carries neither code nor duration; those go to analytics alone.
        QCOMPARE(events.basic, QStringList(QStringLiteral("Exit|Info_Exit|{}|")));
    }

    // Each row: the call, then the basic and the analytics events it sends ("" for none).
    void infoRecord_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("analytics");
        QTest::newRow("infoDevice") << "infoDevice({cpu: 'x'})" << "Launch|Info_Device|{\"cpu\":\"x\"}|" << "";
        QTest::newRow("infoScreen") << "infoScreen({n: 2})" << "Launch|Info_Screen|{\"n\":2}|" << "";
        QTest::newRow("infoMicrophone") << "infoMicrophone({})" << "Launch|Info_Microphone|{}|" << "";
        QTest::newRow("infoCamera") << "infoCamera({})" << "Launch|Info_Camera|{}|" << "";
        QTest::newRow("home without source") << "home('Click_Close')" << "Home|Click_Close|{}|" << "";
        QTest::newRow("home with source") << "home('Click_Camera', 'Home')" << "Home|Click_Camera|{}|Home" << "";
        QTest::newRow("selectRecordMode Display") << "selectRecordMode('Display')" << "Home|Click_Display|{}|"
                                                  << "|Select_RecordMode_vrx|{\"e_recordmode_vrx\":\"Display\"}|";
        // Expected names are compared letter by letter, so spellings such as Click_Custome,
        // Recoding_Screen and Star_Recording_vrx are part of what the script must send.
        QTest::newRow("selectRecordMode Custom") << "selectRecordMode('Custom')" << "Home|Click_Custome|{}|"
                                                 << "|Select_RecordMode_vrx|{\"e_recordmode_vrx\":\"Custom\"}|";
        QTest::newRow("selectRecordMode Window") << "selectRecordMode('Window')" << "Home|Click_Window|{}|"
                                                 << "|Select_RecordMode_vrx|{\"e_recordmode_vrx\":\"Window\"}|";
        // A mode the script does not know falls back to Click_Display in the basic event, while
        // analytics still gets the mode as it was passed.
        QTest::newRow("selectRecordMode other") << "selectRecordMode('Camera')" << "Home|Click_Display|{}|"
                                                << "|Select_RecordMode_vrx|{\"e_recordmode_vrx\":\"Camera\"}|";
        QTest::newRow("clickFile") << "clickFile()" << "Home|Click_File|{}|Home"
                                   << "|Click_File_vrx|{\"e_source\":\"Home\"}|";
        QTest::newRow("clickStart") << "clickStart('Window')" << "Recoding_Screen|Click_Start|{}|Window"
                                    << "|Star_Recording_vrx|{\"e_recordmode_vrx\":\"Window\"}|";
        // The basic event passes the attributes on untouched; analytics gets them under its own
        // keys. A Countdown of 0 stays 0 in the first and turns into an empty string in the
        // second, while VideoFrame remains the number 30.
        QTest::newRow("startRecording")
            << "startRecording('Custom', {SecordMode: 'Custom', RecordSize: '800*600', Quality: 'High', VideoFrame: 30,"
               " Micophone: 'On', Camera: 'None', SystemAudio: 'All', Countdown: 0, RecordContent: '',"
               " DesktopSetting: 'Hide icon,Hide taskbar'})"
            << "Recoding_Screen|Start_Recording|{\"Camera\":\"None\",\"Countdown\":0,\"DesktopSetting\":\"Hide icon,"
               "Hide taskbar\",\"Micophone\":\"On\",\"Quality\":\"High\",\"RecordContent\":\"\",\"RecordSize\":"
               "\"800*600\",\"SecordMode\":\"Custom\",\"SystemAudio\":\"All\",\"VideoFrame\":30}|Custom"
            << "|Start_Recording_vrx|{\"e_camera_vrx\":\"None\",\"e_countdown_vrx\":\"\",\"e_desktopsettings\":"
               "\"Hide icon,Hide taskbar\",\"e_microphone_vrx\":\"On\",\"e_quality_vrx\":\"High\","
               "\"e_recordcontent_vrx\":\"\",\"e_recordmode_vrx\":\"Custom\",\"e_screen_size_vrx\":\"800*600\","
               "\"e_systemaudio\":\"All\",\"e_video_frame_vrx\":30}|";
        // Without attributes every analytics key is still sent with an empty string, except the
        // record mode, which comes from the first argument.
        QTest::newRow("startRecording without attributes")
            << "startRecording('Display')" << "Recoding_Screen|Start_Recording|{}|Display"
            << "|Start_Recording_vrx|{\"e_camera_vrx\":\"\",\"e_countdown_vrx\":\"\",\"e_desktopsettings\":\"\","
               "\"e_microphone_vrx\":\"\",\"e_quality_vrx\":\"\",\"e_recordcontent_vrx\":\"\","
               "\"e_recordmode_vrx\":\"Display\",\"e_screen_size_vrx\":\"\",\"e_systemaudio\":\"\","
               "\"e_video_frame_vrx\":\"\"}|";
        // Differs from cancelRecording in the next row by both event names. In each of them the
        // mode is the source of the basic event and is left out of analytics.
        QTest::newRow("exitRecording") << "exitRecording('Custom')" << "Recoding_Screen|Click_CancelRecording|{}|Custom"
                                       << "|Exit_Recording_vrx|{}|";
        QTest::newRow("cancelRecording") << "cancelRecording('Window')" << "Recoding_Screen|Click_CancelRecord|{}|Window"
                                         << "|Cancel_Recording_vrx|{}|";
        QTest::newRow("recordCustom") << "recordCustom('Result_EditSize', {Size: '640*480'})"
                                      << "Record_Custom|Result_EditSize|{\"Size\":\"640*480\"}|" << "";
        QTest::newRow("recordCustom without map") << "recordCustom('Click_AspectRatio')"
                                                  << "Record_Custom|Click_AspectRatio|{}|" << "";
        // The plain ratio string is wrapped into a map for each event, under a different key in
        // each.
        QTest::newRow("resultCustomRatio") << "resultCustomRatio('16:9')"
                                           << "Record_Custom|Result_AspectRatio|{\"AspectRatio\":\"16:9\"}|"
                                           << "|Result_CustomRatio_vrx|{\"e_AspectRatio_vrx\":\"16:9\"}|";
        QTest::newRow("recordWindow") << "recordWindow('Select_Application', {Application: 'firefox'})"
                                      << "Record_Window|Select_Application|{\"Application\":\"firefox\"}|" << "";
        // The analytics name is the activity with "_vrx" appended; the source reaches the basic
        // event only.
        QTest::newRow("recording with source") << "recording('Click_StopRecording', 'Window')"
                                               << "Recording|Click_StopRecording|{}|Window"
                                               << "|Click_StopRecording_vrx|{}|";
        QTest::newRow("recording without source") << "recording('Click_PauseRecording')"
                                                  << "Recording|Click_PauseRecording|{}|"
                                                  << "|Click_PauseRecording_vrx|{}|";
        // The basic event keeps the user's choice as a word, while analytics turns it into an
        // outcome: Delete becomes Success, and Cancel in the next row becomes Failed.
        QTest::newRow("resultDeleteRecording Delete") << "resultDeleteRecording('Delete')"
                                                      << "Recording|Result_DeleteRecording|{\"Result\":\"Delete\"}|"
                                                      << "|Result_DeleteRecording_vrx|{\"e_result_vrx\":\"Success\"}|";
        QTest::newRow("resultReRecording Cancel") << "resultReRecording('Cancel')"
                                                  << "Recording|Result_ReRecording|{\"Result\":\"Cancel\"}|"
                                                  << "|Result_ReRecording_vrx|{\"e_result_vrx\":\"Failed\"}|";
        // Here the source goes to analytics and not to the basic event. When it is missing, as in
        // the next row, the key is dropped instead of being sent empty.
        QTest::newRow("infoDiskFull with source") << "infoDiskFull('Recording')" << "Recording|Info_DiskFull|{}|"
                                                  << "|Info_DiskFull_vrx|{\"e_source\":\"Recording\"}|";
        QTest::newRow("infoDiskFull without source") << "infoDiskFull()" << "Recording|Info_DiskFull|{}|"
                                                     << "|Info_DiskFull_vrx|{}|";
        QTest::newRow("clickSet") << "clickSet()" << "Setting|Click_Set|{}|" << "|Click_Set_vrx|{}|";
    }
    void infoRecord()
    {
        QFETCH(QString, call);
        QFETCH(QString, basic);
        QFETCH(QString, analytics);
        RecordingEvents events;
        QQmlEngine engine;
        // The script finds the receiver under this name. The recorder is declared before the
        // engine, so it is destroyed after it and the property never points to a dead object.
        engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), &events);
        QQmlComponent component(&engine);
        // The call sits inside a function, so creating the object sends nothing; the events come
        // from the invocation below. For the last row the body reads InfoRecord.clickSet().
        const QByteArray probe = "import QtQml\nimport \"InfoRecord.js\" as InfoRecord\n"
                                 "QtObject { function run() { InfoRecord." + call.toUtf8() + " } }";
        // The URL is the base for the relative import, which so resolves to
        // qrc:/qml/InfoEvent/InfoRecord.js. Probe.qml itself need not exist, since its text is
        // passed in.
        component.setData(probe, QUrl(QStringLiteral("qrc:/qml/InfoEvent/Probe.qml")));
        // create() hands the object to the caller. Being declared last, it is destroyed before the
        // component and the engine it depends on.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(QMetaObject::invokeMethod(object.get(), "run"));
        // An empty column means no event at all. It has to become an empty list, because a list
        // built from the empty string would hold one entry.
        QCOMPARE(events.basic, basic.isEmpty() ? QStringList() : QStringList(basic));
        QCOMPARE(events.analytics, analytics.isEmpty() ? QStringList() : QStringList(analytics));
    }
};

// Creates the application object before the tests run, which the screen list in startEvents()
// depends on.
QTEST_MAIN(TestRecorderUsageEvents)
#include "tst_recorder_usage_events.moc"
