// The project file: what a loaded project writes back (every key, the library's indented form,
// widened floats), how absent and wrong values read, refused files, where a save goes and what
// a failed save leaves behind; the zoom events opened and closed while recording.
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The fixture folder comes from the environment, so the test only works when its runner sets
// VELREC_PROJECT_FIXTURES. If it is unset, names resolve against the current directory, and
// initTestCase stops the run unless complete.kwtp happens to be there.
QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("VELREC_PROJECT_FIXTURES")).filePath(name);
}

// A file that cannot be opened and an empty file both give an empty array. Two failed reads would
// therefore compare equal, so a caller that compares contents first checks that one side is not
// empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the file or empties an existing one. The QFile is closed when the function returns, so
// the bytes are on their way to the file system before the caller loads the path.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Text that does not parse, or whose top level is an array, gives an empty object and no error.
// Callers that need to tell the two apart have to check for emptiness or parse with a
// QJsonParseError, as readRules does.
QJsonObject parseObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// "a/b/0/c": members by name, array elements by index; Undefined when anything is missing.
QJsonValue valueAt(const QJsonValue &root, const QString &path)
{
    QJsonValue value = root;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        // A numeric part is an index only while the current value is an array. In an object it
        // falls through to the member lookup, which is how "mouseTrackPaths/1" finds the member
        // named "1".
        if (isIndex && value.isArray()) {
            const QJsonArray array = value.toArray();
            // An index past the end gives Undefined instead of reaching QJsonArray::at, which
            // asserts on a bad index. If more parts follow, the next turn finds neither array nor
            // object and returns Undefined as well.
            value = index < array.size() ? array.at(index) : QJsonValue(QJsonValue::Undefined);
        } else if (value.isObject()) {
            value = value.toObject().value(part);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return value;
}

// Keeps a failing write from killing the process: past the limit write() fails with EFBIG.
class FileSizeLimit
{
public:
    // Lowers the limit for the whole process, not for one file, so an instance should live only
    // around the write that is meant to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The default action of SIGXFSZ ends the process, so the signal is ignored before the
        // limit drops.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit changes. The hard limit stays as it was, because a process without
        // privileges could not raise it again and the destructor could not restore the old state.
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the handler second, so there is no moment when the low
        // limit meets the default, fatal handler.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // False when setrlimit refused the new limit. The test has to check this, since otherwise the
    // save would simply succeed and the failure under test would never happen.
    bool isActive() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void completeProjectRoundTrip();
    void newProjectWritesDefaults();
    void oldFormatLoads();
    void readRules_data();
    void readRules();
    void refusedFiles_data();
    void refusedFiles();
    void saveGoesBackToTheLoadedFile();
    void failedSaveKeepsPreviousFile();
    void unwritableFolderFailsSave();
    void zoomEvents_data();
    void zoomEvents();
    void upsertAndCameraLayer();

private:
    // Shared by several tests, which use different names inside it so that they do not disturb one
    // another. The folder and its contents are removed with the test object.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other slots and skips them when it fails, so a wrong fixture path
// shows up as one clear message and not as a series of failed loads.
void TestProjectFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(fixture(QStringLiteral("complete.kwtp"))), "fixtures not found");
}

void TestProjectFile::completeProjectRoundTrip()
{
    const QString original = fixture(QStringLiteral("complete.kwtp"));
    const QString copy = m_dir.filePath(QStringLiteral("session_20261217_1.kwtp"));
    // QFile::copy does not overwrite, so a leftover file of that name would make the next step
    // fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(original, copy));
    // The copy takes over the permissions of the fixture. If the source tree is read-only, the
    // save below would fail without this.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    RecordMetadata meta;
    QSignalSpy loaded(&meta, &RecordMetadata::loaded);
    QVERIFY(meta.load(copy));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(meta.projectFolder, m_dir.path());
    QCOMPARE(meta.sessionId, QStringLiteral("session_20261217_1"));
    // Compared with 0.1f because the position is held as a float. The double 0.1 differs from it
    // at about the ninth decimal, which is more than QCOMPARE tolerates.
    QCOMPARE(meta.subtitle.position.x, 0.1f);
    QCOMPARE(meta.mouseTrackPaths.value(1), QStringLiteral("mouse_screen1.mtrack"));
    QCOMPARE(meta.cameraClipListModel()->records().first().referenceSize(), QSize(1920, 1080));
    QCOMPARE(meta.zoomEventListModel()->count(), 2);
    QCOMPARE(meta.videoClipListModel()->count(), 2);
    QCOMPARE(meta.assetPath(), m_dir.filePath(QStringLiteral("assets/session_20261217_1")));

    // Attached only now, so the count covers the save alone and nothing that load emitted.
    QSignalSpy saved(&meta, &RecordMetadata::saved);
    QVERIFY(meta.save());
    QCOMPARE(saved.count(), 1);
    const QByteArray written = readAll(copy);

    // Same keys and values as the fixture, in the library's indented form.
    const QJsonObject expected = parseObject(readAll(original));
    // Without this check an unreadable fixture would give an empty expected object, and a save
    // that wrote nothing useful could still match it.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(parseObject(written), expected);
    // QJsonObject keeps its members sorted by key, so the fixture is parsed and written again
    // before the byte comparison. The order and spacing inside the fixture itself therefore do not
    // matter.
    QCOMPARE(written, QJsonDocument(expected).toJson(QJsonDocument::Indented));
    QVERIFY(written.contains("\n    \"audioPath\": \"system_audio.m4a\",\n    \"background\": {\n"
                             "        \"backgroundImagePath\""));
    // This is 0.1f widened to double and printed in full. Writing 0.1 here would mean the value
    // had been rounded or stored in another type on the way, and files would no longer match byte
    // for byte.
    QVERIFY(written.contains("\"x\": 0.10000000149011612"));
    QVERIFY(written.contains("\"layerShadow\": 0.30000001192092896"));
    QVERIFY(written.contains("\"textColor\": \"#ffffff00\""));
}

// Pins what an object writes that was never loaded. These defaults differ in places from the ones
// used when a loaded file lacks a key: cursorScale is 1 here but 3 there, layerShadow 0.5 against
// 0.2, and cursorStyleId "000" against "0". The two sets must not be merged.
void TestProjectFile::newProjectWritesDefaults()
{
    RecordMetadata meta;
    const QJsonObject json = meta.toJson();
    // keys() returns the names in sorted order, so the expected list is alphabetical and a newly
    // added key belongs at its sorted place. Optional texts such as audioPath are missing from the
    // list because they are not written while empty.
    const QStringList keys = json.keys();
    const QStringList expectedKeys = {
        "background", "cameraClips", "canvasPadding", "canvasRatio", "canvasSize",
        "clickEffectType", "cursorAnimationStyle", "cursorScale", "cursorStyleId", "duration",
        "endTime", "events", "frameRate", "initialLayers", "layerShadow", "layerVideoPaths",
        "mouseTrackPaths", "muteMicrophone", "muteSystemAudio", "renderMouse",
        "screenAnimationStyle", "sessionId", "slices", "startTime", "subtitle", "version",
        "zoomEvents",
    };
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(json.value("version").toString(), QStringLiteral("1.0"));
    // A new project writes -1 by -1, the value of a default QSize, whereas loading a file without
    // canvasSize gives 0 by 0 (see readRules_data).
    QCOMPARE(json.value("canvasSize").toObject(),
             QJsonObject({ { "width", -1 }, { "height", -1 } }));
    QCOMPARE(json.value("frameRate").toInt(), 30);
    QCOMPARE(json.value("startTime").toString(), QString());
    QCOMPARE(json.value("cursorStyleId").toString(), QStringLiteral("000"));
    QCOMPARE(json.value("cursorScale").toDouble(), 1.0);
    QCOMPARE(json.value("layerShadow").toDouble(), 0.5);
    QCOMPARE(json.value("renderMouse").toBool(), true);
    QCOMPARE(json.value("cursorAnimationStyle").toInt(), 1);
    QCOMPARE(json.value("canvasRatio").toInt(), 1);
    QCOMPARE(json.value("background").toObject(),
             QJsonObject({ { "type", 2 }, { "backgroundColor", "#1E1E1E" }, { "colorType", 1 } }));
    const QJsonObject subtitle = json.value("subtitle").toObject();
    QCOMPARE(subtitle.value("enabled").toBool(), true);
    QCOMPARE(valueAt(subtitle, "style/textColor").toString(), QStringLiteral("#ffffffff"));
    QCOMPARE(valueAt(subtitle, "style/backgroundColor").toString(), QStringLiteral("#80000000"));
    // The expected number is 0.8f widened to double, as the JSON holds it. A plain 0.8 would fail
    // the comparison.
    QCOMPARE(valueAt(subtitle, "position/y").toDouble(), double(0.8f));
}

void TestProjectFile::oldFormatLoads()
{
    RecordMetadata meta;
    // Must be announced before the load that prints it. Qt Test also fails the test if the message
    // never arrives, so this line proves that the branch for layers without sourceRegion was
    // taken.
    QTest::ignoreMessage(QtDebugMsg, "[Meta] fromJson 无 sourceRegion(兼容旧格式)");
    QVERIFY(meta.load(fixture(QStringLiteral("old-format.kwtp"))));
    QCOMPARE(meta.sessionId, QStringLiteral("session_old"));
    // The values from here to cameraPosType are the same ones readRules_data expects for absent
    // members, not the defaults of a new project.
    QCOMPARE(meta.cursorStyleId, QStringLiteral("0"));
    QCOMPARE(meta.cursorScale, 3.0f);
    QCOMPARE(meta.layerShadow, 0.2f);
    QCOMPARE(meta.initialLayers.size(), 1);
    QVERIFY(meta.initialLayers.first().sourceRegion.isEmpty());
    QCOMPARE(meta.initialLayers.first().cameraPosType, 6);
    // Older files may name this member "width". It is read into maxWidth and written back only
    // under the new name, which the end of this test checks.
    QCOMPARE(meta.subtitle.position.maxWidth, 0.7f);
    QCOMPARE(meta.subtitle.position.x, 0.5f);
    QVERIFY(meta.subtitle.style.showBackground); // no "style": a new project's look
    QCOMPARE(meta.videoClipListModel()->count(), 0);
    QVERIFY(!meta.endTime.isValid());

    const QJsonObject written = meta.toJson();
    // Saving an old project does not carry unknown keys along, at the top level or inside a layer.
    QVERIFY(!written.contains("legacyFlag"));
    QVERIFY(!valueAt(written, "initialLayers/0").toObject().contains("legacyLayerKey"));
    QCOMPARE(written.value("version").toString(), QStringLiteral("1.0"));
    QVERIFY(!valueAt(written, "subtitle/position").toObject().contains("width"));
    QCOMPARE(valueAt(written, "subtitle/position/maxWidth").toDouble(), double(0.7f));
}

void TestProjectFile::readRules_data()
{
    QTest::addColumn<QByteArray>("members"); // merged into a minimal valid project
    QTest::addColumn<QString>("path"); // where to look in what the project writes back
    QTest::addColumn<QJsonValue>("expected");

    const QJsonValue absent(QJsonValue::Undefined);
    // Each row is one JSON fragment, the path to look at after a load and a write, and the value
    // expected there. An Undefined expectation means that the key must not be written at all.
    auto row = [](const char *name, const char *members, const char *path, const QJsonValue &v) {
        QTest::newRow(name) << QByteArray(members) << QString::fromLatin1(path) << v;
    };
    row("canvasSize absent", "", "canvasSize", QJsonObject({ { "width", 0 }, { "height", 0 } }));
    // A number given as text is not converted: "1920" reads as 0.
    row("canvasSize member of wrong type", R"("canvasSize": {"width": "1920", "height": 1080})",
        "canvasSize/width", 0);
    row("frameRate absent", "", "frameRate", 30);
    row("frameRate as text", R"("frameRate": "60")", "frameRate", 30);
    // A fractional rate is not cut to 29. It counts as unusable and the default of 30 takes its
    // place, just as for text.
    row("frameRate not whole", R"("frameRate": 29.97)", "frameRate", 30);
    // The padding is clamped to 0..35 and not refused: 50 becomes 35 and -3 becomes 0. cursorScale
    // (1..8) and layerShadow (0..1) follow the same pattern below.
    row("canvasPadding above limit", R"("canvasPadding": 50)", "canvasPadding", 35);
    row("canvasPadding below limit", R"("canvasPadding": -3)", "canvasPadding", 0);
    row("canvasRatio absent", "", "canvasRatio", 1);
    row("cursorScale below limit", R"("cursorScale": 0.5)", "cursorScale", 1);
    row("cursorScale above limit", R"("cursorScale": 20)", "cursorScale", 8);
    row("cursorScale absent", "", "cursorScale", 3);
    row("layerShadow above limit", R"("layerShadow": 1.5)", "layerShadow", 1);
    row("layerShadow below limit", R"("layerShadow": -1)", "layerShadow", 0);
    row("layerShadow absent", "", "layerShadow", double(0.2f));
    row("cursorStyleId absent", "", "cursorStyleId", "0");
    row("renderMouse of wrong type", R"("renderMouse": 0)", "renderMouse", true);
    row("cursorAnimationStyle absent", "", "cursorAnimationStyle", 1);
    row("startTime not a date", R"("startTime": "yesterday")", "startTime", "");
    row("startTime kept", R"("startTime": "2026-01-02T03:04:05")", "startTime",
        "2026-01-02T03:04:05");
    // 5000000000 is larger than 2147483647, so the row fails if the duration passes through a
    // 32-bit int anywhere between reading and writing.
    row("duration 64-bit", R"("duration": 5000000000)", "duration", 5000000000.0);
    row("audioPath empty not written", R"("audioPath": "")", "audioPath", absent);
    row("projectName of wrong type", R"("projectName": 7)", "projectName", absent);
    row("mouse track key decimal", R"("mouseTrackPaths": {"1": "/t/m1"})", "mouseTrackPaths/1",
        "/t/m1");
    // The keys are read as numbers, and one that is not a number ends up under 0 instead of being
    // dropped.
    row("mouse track key not decimal", R"("mouseTrackPaths": {"left": "/t/m"})",
        "mouseTrackPaths/0", "/t/m");
    row("layer screenIndex -1 not written", R"("initialLayers": [{"screenIndex": -1}])",
        "initialLayers/0/screenIndex", absent);
    // The mirror flag depends on the camera index: with -1 neither the camera nor its mirror
    // setting is written, even though the flag was true in the input.
    row("layer cameraIndex -1 drops mirror",
        R"("initialLayers": [{"cameraIndex": -1, "cameraMirror": true}])",
        "initialLayers/0/cameraMirror", absent);
    row("layer cameraIndex kept with mirror",
        R"("initialLayers": [{"cameraIndex": 2, "cameraMirror": true}])",
        "initialLayers/0/cameraMirror", true);
    // One zero side is enough to make a region empty. This one has a position and a height of 10,
    // but with width 0 it is left out.
    row("layer empty sourceRegion not written",
        R"("initialLayers": [{"sourceRegion": {"x": 5, "y": 5, "width": 0, "height": 10}}])",
        "initialLayers/0/sourceRegion", absent);
    // The key is read and written with exactly this spelling. Changing it would lose the region
    // from existing files.
    row("layer orginSourceRegion kept",
        R"("initialLayers": [{"orginSourceRegion": {"x": 5, "y": 6, "width": 7, "height": 8}}])",
        "initialLayers/0/orginSourceRegion/height", 8);
    row("layer cameraPosType absent", R"("initialLayers": [{}])", "initialLayers/0/cameraPosType", 6);
    row("layer isVisible absent", R"("initialLayers": [{}])", "initialLayers/0/isVisible", false);
    row("layer videoSize absent", R"("initialLayers": [{}])", "initialLayers/0/videoSize", absent);
    row("layer videoSize of wrong type", R"("initialLayers": [{"videoSize": [1920, 1080]}])",
        "initialLayers/0/videoSize", absent);
    row("layer geometry member missing",
        R"("initialLayers": [{"geometry": {"x": 0.5}}])", "initialLayers/0/geometry/width", 0);
    // An element of the wrong type is not skipped. It still yields a layer, read as if it were an
    // empty object, so the positions of the following elements do not shift.
    row("layer element not an object", R"("initialLayers": [3])", "initialLayers/0/opacity", 0);
    // What an event writes depends on its operationType. Type 1 drops a snapshot even if the input
    // had one, while type 2 keeps the changed values along with their JSON types.
    row("event type 1 has no snapshot",
        R"("events": [{"operationType": 1, "snapshot": {}}])", "events/0/snapshot", absent);
    row("event type 2 carries values",
        R"("events": [{"operationType": 2, "modifiedProperty": "opacity", "oldValue": 1, "newValue": "x"}])",
        "events/0/newValue", "x");
    row("background absent keeps new", "", "background/colorType", 1);
    // An empty object is not the same as an absent one. Without the key the background of a new
    // project stays (colorType 1); with it, the background is built from the members given, and a
    // missing colorType reads as 0.
    row("background present rebuilt", R"("background": {})", "background/colorType", 0);
    row("background image writes no colour",
        R"("background": {"type": 3, "backgroundImagePath": "/i.png", "backgroundColor": "#fff"})",
        "background/backgroundColor", absent);
    // Only the type survives for a type the code does not know. Members that belong to other
    // types, such as builtInImageId, are not passed on.
    row("background unknown type alone", R"("background": {"type": 9, "builtInImageId": "a"})",
        "background", QJsonObject({ { "type", 9 } }));
    row("subtitle present without enabled", R"("subtitle": {})", "subtitle/enabled", false);
    // The same distinction applies to the style: no "style" at all leaves the look of a new
    // project, with bold on, but a style object without "bold" turns it off.
    row("subtitle without style", R"("subtitle": {})", "subtitle/style/bold", true);
    row("subtitle style without bold", R"("subtitle": {"style": {}})", "subtitle/style/bold", false);
    row("subtitle style without showBackground", R"("subtitle": {"style": {}})",
        "subtitle/style/showBackground", false);
    row("subtitle style colour absent", R"("subtitle": {"style": {}})",
        "subtitle/style/outlineColor", "#ff000000");
    row("subtitle style colour unreadable", R"("subtitle": {"style": {"textColor": "teal-ish"}})",
        "subtitle/style/textColor", "#ffffffff");
    // maxWidth is looked up first, then the older width, then 0.9 is used. So width 0.7 alone
    // gives 0.7, both together give 0.6 from maxWidth, and an empty position gives 0.9.
    row("position only width", R"("subtitle": {"position": {"width": 0.7}})",
        "subtitle/position/maxWidth", double(0.7f));
    row("position maxWidth wins", R"("subtitle": {"position": {"width": 0.7, "maxWidth": 0.6}})",
        "subtitle/position/maxWidth", double(0.6f));
    row("position empty x", R"("subtitle": {"position": {}})", "subtitle/position/x", 0.5);
    row("position empty y", R"("subtitle": {"position": {}})", "subtitle/position/y", double(0.85f));
    row("position empty maxWidth", R"("subtitle": {"position": {}})", "subtitle/position/maxWidth",
        double(0.9f));
    // With no position object the values of a new project remain, 0.1 and 0.5 here. An empty one
    // gives 0.5 and 0.9 instead.
    row("position missing x", R"("subtitle": {})", "subtitle/position/x", double(0.1f));
    row("position missing maxWidth", R"("subtitle": {})", "subtitle/position/maxWidth", 0.5);
    row("position never writes width", R"("subtitle": {"position": {"width": 0.7}})",
        "subtitle/position/width", absent);
    // An absent endTime reads as 0, not as the -1 that marks an open event, so an incomplete entry
    // is not taken for a zoom still being recorded.
    row("zoom event absent members", R"("zoomEvents": [{}])", "zoomEvents/0",
        QJsonObject({ { "id", "" }, { "zoom", 0 }, { "startTime", 0 }, { "endTime", 0 },
                      { "isActive", true } }));
    row("slice absent speed", R"("slices": [{"id": "s"}])", "slices/0/speed", 1);
    row("slice element not an object", R"("slices": ["s"])", "slices/0/id", "");
    // Values past the end are brought down to 9: 20 becomes 9.
    row("camera clip posType out of range", R"("cameraClips": [{"posType": 20}])",
        "cameraClips/0/posType", 9);
    row("camera clip absent members", R"("cameraClips": [{}])", "cameraClips/0",
        QJsonObject({ { "id", "" }, { "startMs", 0 }, { "endMs", 0 }, { "isActive", true },
                      { "posType", 0 }, { "mirror", false }, { "roundCorner", 0 },
                      { "geometry", QJsonObject({ { "x", 0 }, { "y", 0 }, { "width", 0 },
                                                  { "height", 0 } }) } }));
    row("unknown key dropped", R"("editorHint": 1)", "editorHint", absent);
}

void TestProjectFile::readRules()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);

    // version and sessionId are the members a project cannot do without, so each row starts from
    // an object that loads and adds only what it tests.
    QByteArray text = R"({"version": "1.0", "sessionId": "s")";
    if (!members.isEmpty())
        text += ", " + members;
    text += "}";
    QJsonParseError error;
    const QJsonObject input = QJsonDocument::fromJson(text, &error).object();
    // Catches a mistyped fragment in the table. Without it the input would be an empty object and
    // the row would fail for a misleading reason.
    QCOMPARE(error.error, QJsonParseError::NoError);

    RecordMetadata meta;
    QVERIFY(meta.fromJson(input));
    // Written and read back as text, as a file would be.
    const QJsonObject written = parseObject(QJsonDocument(meta.toJson()).toJson());
    QCOMPARE(valueAt(written, path), expected);
}

void TestProjectFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no sessionId") << QByteArray(R"({"version": "1.0"})")
                                  << QStringLiteral("无效的元数据格式");
    QTest::newRow("no version") << QByteArray(R"({"sessionId": "s"})")
                                << QStringLiteral("无效的元数据格式");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("无效的元数据格式");
    // The session id names the assets folder, where exports and edits write.
    for (const char *id : { "..", ".", "../x", "../../outside", "/tmp/abs", "", "a\\\\b" }) {
        // These ids could lead out of the assets folder or name no folder in it. The last one has
        // two backslashes in the JSON text and so a single one once parsed.
        QTest::newRow(qPrintable(QStringLiteral("session id \"%1\"").arg(QLatin1String(id))))
            << QByteArray(R"({"version": "1.0", "sessionId": ")") + id + "\"}"
            << QStringLiteral("无效的元数据格式");
    }
    // A truncated object takes the parser's error path, which has its own warning. The pattern
    // leaves the end open because the parser's message follows there.
    QTest::newRow("not json") << QByteArray("{\"version\": ") << QStringLiteral("JSON 解析错误:.*");
}

void TestProjectFile::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath(QStringLiteral("refused.kwtp"));
    QVERIFY(writeAll(path, content));

    RecordMetadata meta;
    // 24 differs from the default of 30, so the later check notices both a partly applied file and
    // a reset to defaults.
    meta.frameRate = 24; // must survive the refusal
    QSignalSpy loaded(&meta, &RecordMetadata::loaded);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + warning));
    QVERIFY(!meta.load(path));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(meta.frameRate, 24);
    // A refused load must not adopt the folder either, since projectFolder helps to decide where a
    // later save goes.
    QVERIFY(meta.projectFolder.isEmpty());

    RecordMetadata missing;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^无法打开元数据文件: .*nothing.kwtp"));
    QVERIFY(!missing.load(m_dir.filePath(QStringLiteral("nothing.kwtp"))));
}

// A project file renamed or copied by the user saves to itself, never to the file its session
// id would name (which may be another project).
void TestProjectFile::saveGoesBackToTheLoadedFile()
{
    QTemporaryDir dir;
    const QString sessionFile = dir.filePath(QStringLiteral("session_20261217_1.kwtp"));
    const QString renamed = dir.filePath(QStringLiteral("my copy.kwtp"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("complete.kwtp")), renamed));
    QFile::setPermissions(renamed, QFile::ReadOwner | QFile::WriteOwner);
    // Another project with the same session id, stored under the name that id would produce. If
    // save built its path from the id, this file would be overwritten and the comparison below
    // would fail.
    const QByteArray otherProject = R"({"version": "1.0", "sessionId": "session_20261217_1"})";
    QVERIFY(writeAll(sessionFile, otherProject));

    RecordMetadata meta;
    QVERIFY(meta.load(renamed));
    QCOMPARE(meta.projectFilePath(), QFileInfo(renamed).absoluteFilePath());
    meta.projectName = QStringLiteral("renamed");
    QVERIFY(meta.save());
    QCOMPARE(readAll(sessionFile), otherProject);
    QCOMPARE(parseObject(readAll(renamed)).value("projectName").toString(), QStringLiteral("renamed"));

    // A recording session names its file after the session.
    RecordMetadata fresh;
    // Nothing was loaded into this object, so the path is put together from the folder and the
    // session id.
    fresh.projectFolder = dir.path();
    fresh.sessionId = QStringLiteral("session_2");
    QCOMPARE(fresh.projectFilePath(), dir.filePath(QStringLiteral("session_2.kwtp")));
}

void TestProjectFile::failedSaveKeepsPreviousFile()
{
    QTemporaryDir dir;
    RecordMetadata meta;
    meta.projectFolder = dir.path();
    meta.sessionId = QStringLiteral("session_limit");
    QVERIFY(meta.save());
    const QByteArray before = readAll(meta.projectFilePath());
    // Makes sure the first save produced a real project, as an empty result would make the later
    // comparison meaningless.
    QVERIFY(before.size() > 1000);

    // The extra layers push the text well past the limit, so the write breaks off partway and not
    // at its very end.
    for (int i = 0; i < 20; ++i) {
        LayerProperties layer;
        layer.layerId = QStringLiteral("layer_%1").arg(i);
        meta.initialLayers.append(layer);
    }
    QSignalSpy saved(&meta, &RecordMetadata::saved);
    {
        // The new text is several KB; the file system refuses everything past 1 KB.
        FileSizeLimit limit(1024);
        // A failing check returns from the function at once. The limit is still lifted then,
        // because the destructor runs on that way out too.
        QVERIFY(limit.isActive());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Meta\\] 写入元数据文件失败:"));
        QVERIFY(!meta.save());
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(readAll(meta.projectFilePath()), before);
    // The old file must be the only one left: a partial or temporary file from the broken save has
    // to be gone as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "session_limit.kwtp" }));

    // The limit ended with the block above. The same object now saves all 20 layers, so a failed
    // save neither lost its data nor left it unable to write.
    QVERIFY(meta.save());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(parseObject(readAll(meta.projectFilePath())).value("initialLayers").toArray().size(), 20);
}

void TestProjectFile::unwritableFolderFailsSave()
{
    RecordMetadata meta;
    // The folder does not exist, and save reports that instead of creating it. A missing folder
    // also fails for root, which a read-only one would not.
    meta.projectFolder = m_dir.filePath(QStringLiteral("no/such/folder"));
    meta.sessionId = QStringLiteral("s");
    QSignalSpy saved(&meta, &RecordMetadata::saved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^无法打开元数据文件进行写入:"));
    QVERIFY(!meta.save());
    QCOMPARE(saved.count(), 0);
}

void TestProjectFile::zoomEvents_data()
{
    // Events as "start:end" rows; the operation is "begin T" or "end T".
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("after"); // "+" marks a new row opened at the given time

    // A closed event covers its start and its end inclusively. Times 1000, 5000 and 6000 all fall
    // inside 1000:6000 and add nothing; 6001 is the first that opens a new one.
    QTest::newRow("begin inside an event") << "1000:6000" << "begin 5000" << "1000:6000";
    QTest::newRow("begin at an event's end") << "1000:6000" << "begin 6000" << "1000:6000";
    QTest::newRow("begin at an event's start") << "1000:6000" << "begin 1000" << "1000:6000";
    QTest::newRow("begin after an event") << "1000:6000" << "begin 6001" << "1000:6000;+6001";
    // An end of -1 marks an open event. While one is open, another begin is ignored, even at a
    // time well past its start.
    QTest::newRow("begin while one is open") << "1000:6000;7000:-1" << "begin 9000"
                                             << "1000:6000;7000:-1";
    QTest::newRow("begin with no events") << "" << "begin 0" << "+0";
    // A row whose start is also -1 has not begun. It neither blocks a new event here nor gets
    // closed by "end" in the last row.
    QTest::newRow("begin ignores unstarted events") << "-1:-1" << "begin 300" << "-1:-1;+300";
    // Only one event is closed per call. With two open, it is the one that comes later both in the
    // list and in time, and the earlier stays open.
    QTest::newRow("end closes the later open row") << "1000:-1;2000:-1" << "end 5000"
                                                   << "1000:-1;2000:5000";
    QTest::newRow("end with nothing open") << "1000:6000" << "end 7000" << "1000:6000";
    QTest::newRow("end ignores unstarted events") << "-1:-1;100:-1" << "end 900" << "-1:-1;100:900";
}

void TestProjectFile::zoomEvents()
{
    QFETCH(QString, before);
    QFETCH(QString, operation);
    QFETCH(QString, after);

    RecordMetadata meta;
    // The raw pointer is only borrowed from meta, which has to outlive it and the spies below.
    ZoomEventListModel *model = meta.zoomEventListModel().get();
    for (const QString &row : before.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        ZoomEvent event;
        event.setStartMs(row.section(QLatin1Char(':'), 0, 0).toLongLong());
        event.setEndMs(row.section(QLatin1Char(':'), 1, 1).toLongLong());
        model->addZoomEvent(event);
    }
    // The spies come after the starting rows are in place, so they count only what the operation
    // itself does.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(model, &ZoomEventListModel::countChanged);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    const qint64 t = operation.section(QLatin1Char(' '), 1).toLongLong();
    if (operation.startsWith(QLatin1String("begin")))
        meta.beginZoomEvent(t, 2.0);
    else
        meta.endZoomEvent(t);

    const QStringList expected = after.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QCOMPARE(model->count(), expected.size());
    const bool added = after.contains(QLatin1Char('+'));
    QCOMPARE(inserted.count(), added ? 1 : 0);
    QCOMPARE(counted.count(), added ? 1 : 0);
    // Expected for "end" as well: closing an event changes its endMs in the record without
    // emitting dataChanged, so code that listens for that signal does not hear of it.
    QCOMPARE(changed.count(), 0);
    for (int row = 0; row < expected.size(); ++row) {
        const ZoomEvent &event = model->records().at(row);
        if (expected.at(row).startsWith(QLatin1Char('+'))) {
            QCOMPARE(event.startMs(), expected.at(row).mid(1).toLongLong());
            QCOMPARE(event.endMs(), -1);
            QCOMPARE(event.zooms(), 2.0);
            QVERIFY(event.isActive());
            // The id is "zoom_", 14 digits, an underscore and 5 more digits. Only the shape is
            // checked, because the digits differ from run to run.
            QVERIFY2(QRegularExpression("^zoom_\\d{14}_\\d{5}$").match(event.id()).hasMatch(),
                     qPrintable(event.id()));
        } else {
            QCOMPARE(QStringLiteral("%1:%2").arg(event.startMs()).arg(event.endMs()),
                     expected.at(row));
        }
    }
}

void TestProjectFile::upsertAndCameraLayer()
{
    RecordMetadata meta;
    // With no camera layer present, cameraLayer() returns a stand-alone default with position type
    // 8. That is not the 6 a loaded layer gets when the member is absent.
    QCOMPARE(meta.cameraLayer().cameraPosType, 8);
    QCOMPARE(meta.cameraLayer().cameraIndex, -1);

    LayerProperties screen;
    screen.layerId = QStringLiteral("layer_1");
    LayerProperties camera;
    camera.layerId = QStringLiteral("layer_2");
    // The layer type is what makes cameraLayer() pick this entry over the screen layer stored
    // before it.
    camera.layerType = 1;
    camera.cameraPosType = 2;
    meta.upsertLayer(screen.layerId, screen);
    meta.upsertLayer(camera.layerId, camera);
    // An empty id is ignored: the count below stays at 2 instead of growing to 3.
    meta.upsertLayer(QString(), camera);
    QCOMPARE(meta.initialLayers.size(), 2);
    QCOMPARE(meta.cameraLayer().cameraPosType, 2);

    // Storing a known id again replaces the entry where it stands, so the list keeps its length
    // and its order.
    camera.cameraPosType = 4;
    meta.upsertLayer(camera.layerId, camera);
    QCOMPARE(meta.initialLayers.size(), 2);
    QCOMPARE(meta.initialLayers.at(1).cameraPosType, 4);
}

// Runs the slots under a QCoreApplication, without a display. The moc output is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_project_file.moc"
