// The vocabulary of the editor's usage-event library: what each function hands to the facade,
// with how many arguments, in which order.
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

// Records the facade calls with their arity, as the real facade's overloads receive them.
class RecordingEvents : public QObject
{
    Q_OBJECT
public:
    // One entry per call, in call order, with the fields joined by a bar. The number of fields
    // shows which overload was used: "info|Track|Click_Rest|{}|Speed" is the call with four
    // arguments.
    QStringList calls;

    // Separate overloads instead of default arguments keep a missing map apart from an empty one:
    // the first gives "info|A|B", the second "info|A|B|{}".
    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity)
    {
        calls << QStringLiteral("info|%1|%2").arg(window, activity);
    }
    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity, const QVariantMap &attributes)
    {
        // The values go in with a single arg() call, so a percent sign and digit inside a value
        // are not taken for another placeholder.
        calls << QStringLiteral("info|%1|%2|%3").arg(window, activity, json(attributes));
    }
    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity, const QVariantMap &attributes,
                              const QString &source)
    {
        calls << QStringLiteral("info|%1|%2|%3|%4").arg(window, activity, json(attributes), source);
    }
    // Has one arity, so the map is written even when empty, and an empty window name leaves two
    // bars together, as in "ex||Click_Set_vrx|{}".
    Q_INVOKABLE void sendInfoEx(const QString &window, const QString &activity, const QVariantMap &properties)
    {
        calls << QStringLiteral("ex|%1|%2|%3").arg(window, activity, json(properties));
    }

private:
    // Keys come out sorted, whatever order the script added them in, so the expected strings can
    // be exact. Text keeps its quotes: "3" and the number 3 give different entries.
    static QString json(const QVariantMap &map)
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    }
};

class TestInfoEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void vocabulary_data();
    void vocabulary();

private:
    // The caller is declared last and so destroyed first, ahead of the recorder it calls and the
    // engine it lives in. The engine does not take ownership of the recorder set as a context
    // property.
    QQmlEngine m_engine;
    RecordingEvents m_events;
    std::unique_ptr<QObject> m_caller;
};

// C++ cannot call the script library directly, so a small QML object imports it and forwards calls
// by function name. The recorder is set on the root context before that object is created, under
// the name the calls go to.
void TestInfoEdit::initTestCase()
{
    m_engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), &m_events);
    QQmlComponent component(&m_engine);
    // The document exists only in memory; its address is there to resolve the relative import,
    // which becomes qrc:/qml/InfoEvent/InfoEdit.js. apply() spreads the list into separate
    // parameters, so an empty list calls the function with none.
    component.setData("import QtQml\nimport \"InfoEvent/InfoEdit.js\" as InfoEdit\n"
                      "QtObject { function call(name, args) { InfoEdit[name].apply(null, args) } }",
                      QUrl(QStringLiteral("qrc:/qml/caller.qml")));
    m_caller.reset(component.create());
    QVERIFY2(m_caller, qPrintable(component.errorString()));
}

// Each row names a function, its arguments and the complete list of calls expected, in order. One
// call too many or a swapped pair fails the row.
void TestInfoEdit::vocabulary_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QStringList>("calls");

    // The usual pattern: a record call without a map, then an ex call with the same activity plus
    // "_vrx" and an empty map. Many later rows pin down departures from it.
    QTest::newRow("rule") << "clickSet" << QVariantList()
                          << QStringList { "info|Setting|Click_Set", "ex||Click_Set_vrx|{}" };
    QTest::newRow("failed open") << "infoFailedOpen" << QVariantList()
                                 << QStringList { "info|Error_OpenFile|Info_FailedOpen", "ex||Info_FailedOpen_vrx|{}" };
    // A single entry means that no ex call may follow.
    QTest::newRow("record only") << "clickColor" << QVariantList()
                                 << QStringList { "info|Edit_Background|Click_Color" };
    // The source is the fourth argument, so an empty map has to fill the third place.
    QTest::newRow("record only with source") << "clickRest" << QVariantList { "Speed" }
                                             << QStringList { "info|Track|Click_Rest|{}|Speed" };
    QTest::newRow("empty attribute map") << "clickUploadPhoto" << QVariantList()
        << QStringList { "info|Edit_Background|Click_UploadPhoto|{}", "ex||Click_UploadPhoto_vrx|{}" };
    QTest::newRow("upload result") << "resultUploadPhoto" << QVariantList { "1920*1080" }
        << QStringList { "info|Edit_Background|Result_BackgroundCustom|{\"Resolution\":\"1920*1080\"}",
                         "ex||Result_BackgroundCustom_vrx|{}" };
    QTest::newRow("padding") << "resultBackgroundPadding" << QVariantList { "12" }
        << QStringList { "info|Edit_Background|Result_BackgroundPadding|{\"Padding\":\"12\"}",
                         "ex||Result_BackgroundPadding_vrx|{\"e_padding_value_vrx\":\"12\"}" };
    // The two calls differ in more than the suffix: Click_CursorSize is recorded,
    // Result_CursorSize_vrx is sent, and the key changes from Size to e_size.
    QTest::newRow("cursor size") << "clickCursorSize" << QVariantList { "3" }
        << QStringList { "info|Edit_Cursor|Click_CursorSize|{\"Size\":\"3\"}", "ex||Result_CursorSize_vrx|{\"e_size\":\"3\"}" };
    // Without a source the record call drops to three arguments, while the ex call keeps the
    // e_source key with an empty text.
    QTest::newRow("camera size without source") << "clickCameraSize" << QVariantList { "20" }
        << QStringList { "info|Edit_Camera|Click_CameraSize|{\"Size\":\"20\"}",
                         "ex||Result_CameraSize_vrx|{\"e_size\":\"20\",\"e_source\":\"\"}" };
    QTest::newRow("camera size with source") << "clickCameraSize" << QVariantList { "20", "Camera track" }
        << QStringList { "info|Edit_Camera|Click_CameraSize|{\"Size\":\"20\"}|Camera track",
                         "ex||Result_CameraSize_vrx|{\"e_size\":\"20\",\"e_source\":\"Camera track\"}" };
    // Here the source reaches the record call only; the ex call carries just the location.
    QTest::newRow("camera location") << "resultCameraLocation" << QVariantList { "Top Left", "Camera Edit" }
        << QStringList { "info|Edit_Camera|Result_CameraLocation|{\"Location\":\"Top Left\"}|Camera Edit",
                         "ex||Result_CameraLocation_vrx|{\"e_camera_location\":\"Top Left\"}" };
    QTest::newRow("edit name") << "editName" << QVariantList()
                               << QStringList { "info|Export|Edit_Name", "ex||Click_EditName_vrx|{}" };
    // The exception to the suffix: both calls use Info_Export unchanged.
    QTest::newRow("export info without suffix") << "infoExport" << QVariantList()
                                                << QStringList { "info|Export|Info_Export", "ex||Info_Export|{}" };
    // The arguments are result, duration and size, but the map lists them alphabetically. Only the
    // result goes into the ex call.
    QTest::newRow("export result") << "resultExport" << QVariantList { "Success", "12 S", "3.4 M" }
        << QStringList { "info|Export|Result_Export|{\"Duration\":\"12 S\",\"Result\":\"Success\",\"Size\":\"3.4 M\"}",
                         "ex||Result_Export_vrx|{\"e_result_vrx\":\"Success\"}" };
    QTest::newRow("track result") << "resultTrack" << QVariantList { "zoom", "Move" }
        << QStringList { "info|Track|Result_ZoomTrack|{\"Result\":\"Move\"}",
                         "ex||Result_ZoomTrack_vrx|{\"e_edittrack_vrx\":\"Move\"}" };
    // An empty list expects silence: a track name the function does not handle must produce no
    // call at all, where "zoom" produces two.
    QTest::newRow("track result, unknown track") << "resultTrack" << QVariantList { "audio", "Move" } << QStringList();
    QTest::newRow("add camera clip") << "clickAddTrack" << QVariantList { "camera" }
        << QStringList { "info|Track|Click_AddCameraTrack", "ex||Click_AddCameraTrack_vrx|{}" };
    QTest::newRow("add to video track") << "clickAddTrack" << QVariantList { "video" } << QStringList();
    QTest::newRow("return") << "clickReturn" << QVariantList { "ZoomTrack" }
        << QStringList { "info|Track|Click_Return|{}|ZoomTrack", "ex||Click_Return_vrx|{\"e_source\":\"ZoomTrack\"}" };
    // No argument is passed here, so the source "Edit" comes from the function itself.
    QTest::newRow("file from the editor") << "clickFile" << QVariantList()
        << QStringList { "info|Home|Click_File|{}|Edit", "ex||Click_File_vrx|{\"e_source\":\"Edit\"}" };
    QTest::newRow("cancel generate") << "clickCancelGenerate" << QVariantList()
                                     << QStringList { "info|Edit_Caption|Click_CancelGenerate" };
}

void TestInfoEdit::vocabulary()
{
    QFETCH(QString, function);
    QFETCH(QVariantList, arguments);
    QFETCH(QStringList, calls);
    // The recorder is shared by all rows, so entries of the row before have to go.
    m_events.calls.clear();
    // Untyped parameters of a QML function are QVariants, so the name is wrapped as one too. The
    // call runs directly in this thread, and the list is complete when it returns.
    QVERIFY(QMetaObject::invokeMethod(m_caller.get(), "call", Q_ARG(QVariant, function), Q_ARG(QVariant, arguments)));
    QCOMPARE(m_events.calls, calls);
}

QTEST_GUILESS_MAIN(TestInfoEdit)
#include "tst_info_edit.moc"
