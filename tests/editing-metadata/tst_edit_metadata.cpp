// EditMetadata over a project in memory, bound through the recording editor stand-in: what
// each write stores, which signals and editor calls follow in which order, and whether the
// preview is asked to redraw.
#include "EditingTestProject.h"
#include "project/CameraClip.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kRefresh{QStringLiteral("requestRefreshFrame")};

// Builds an expected log in the form SignalLog writes, Latin-1 names in emission order, so a
// QCOMPARE against e.log checks order and count as well as which names occur. An empty list stands
// for a write that must stay silent.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *name : list)
        out << QString::fromLatin1(name);
    return out;
}

// Reads compare by number when the expected value is one (enums read as their own types).
bool sameValue(const QVariant &read, const QVariant &expected)
{
    // The type of the expected value picks the comparison, not the type of the value read: a row
    // that expects 35.0 compares as double with a small tolerance, one that expects 50 as int.
    if (expected.typeId() == QMetaType::Double)
        return qAbs(read.toDouble() - expected.toDouble()) < 1e-6;
    // toInt() lets a row give a plain number for a property whose value is an enum, such as
    // cameraPosType or cursorAnimationStyle.
    if (expected.typeId() == QMetaType::Int)
        return read.toInt() == expected.toInt();
    // Booleans, sizes, points and strings end here and must be equal as QVariants.
    return read == expected;
}

// Rectangles are fractions of the canvas and the expected ones are rounded to six decimals, so
// they are compared with a tolerance. 1e-4 of a 1920 wide canvas is 0.192 pixels, too little to
// hide a shift of one pixel.
bool sameRect(const QRectF &a, const QRectF &b)
{
    return qAbs(a.x() - b.x()) < 1e-4 && qAbs(a.y() - b.y()) < 1e-4 && qAbs(a.width() - b.width()) < 1e-4
        && qAbs(a.height() - b.height()) < 1e-4;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot named x_data before x
// to fill its table. The class has no fields: each test builds its own project and EditMetadata,
// so no test depends on what another one wrote.
class TestEditMetadata : public QObject
{
    Q_OBJECT

private slots:
    void aspects_data();
    void aspects();
    void aspectOutsideTheEnumIsIgnored();
    void originalSizeFollowsTheCrop();
    void crop_data();
    void crop();
    void captureAreaOfARegionLayer();
    void writes_data();
    void writes();
    void subtitleWritesSaveAtOnce();
    void cameraPlacement();
    void withoutCamera();
    void withoutProject();
    void initAnnouncesEveryBoundValue();
    void initIsRefusedWithoutProjectOrTwice();
};

// The expected canvas is the largest one of that aspect inside the capture, with fractions
// dropped. 9:16 in 1920x1080 keeps the height: 1080 * 9 / 16 = 607.5, stored as 607. An upright
// capture is limited by its width instead: 4:5 in 1080x1920 gives 1080 * 5 / 4 = 1350 high.
void TestEditMetadata::aspects_data()
{
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("canvas");
    const QSize hd(1920, 1080);
    QTest::newRow("1920x1080 16:9") << hd << 2 << QSize(1920, 1080);
    QTest::newRow("1920x1080 9:16") << hd << 3 << QSize(607, 1080);
    QTest::newRow("1920x1080 4:3") << hd << 4 << QSize(1440, 1080);
    QTest::newRow("1920x1080 3:4") << hd << 5 << QSize(810, 1080);
    QTest::newRow("1920x1080 1:1") << hd << 6 << QSize(1080, 1080);
    QTest::newRow("1920x1080 4:5") << hd << 7 << QSize(864, 1080);
    // Even a capture that is almost 16:9 is trimmed: 768 * 16 / 9 = 1365.33, so one column is
    // lost.
    QTest::newRow("1366x768 16:9") << QSize(1366, 768) << 2 << QSize(1365, 768);
    QTest::newRow("1080x1920 16:9") << QSize(1080, 1920) << 2 << QSize(1080, 607);
    QTest::newRow("1080x1920 4:5") << QSize(1080, 1920) << 7 << QSize(1080, 1350);
}

// The canvas takes the aspect at once; the editor adopts it before the panels hear of it, and
// canvasSizeChanged is not part of an aspect change.
void TestEditMetadata::aspects()
{
    QFETCH(QSize, capture);
    QFETCH(int, type);
    QFETCH(QSize, canvas);
    BoundEditing e(makeProject(capture));
    e.meta.setCanvasRatioType(EditEnums::CanvasRatioType(type));
    QCOMPARE(e.meta.canvasSize(), canvas);
    // The getter alone could be answering from a copy, so the project's own fields are checked
    // too; they are what gets saved.
    QCOMPARE(e.project->canvasSize, canvas);
    QCOMPARE(e.project->canvasRatio, type);
    QCOMPARE(e.log, names({"editor.updateCanvasSize", "canvasRatioTypeChanged", "requestRefreshFrame"}));
    QCOMPARE(e.editor.redraws(), 1);

    // Writing the same type again must be silent: no editor call, no signal, no redraw.
    e.log.clear();
    e.meta.setCanvasRatioType(EditEnums::CanvasRatioType(type));
    QCOMPARE(e.log, QStringList());
}

void TestEditMetadata::aspectOutsideTheEnumIsIgnored()
{
    BoundEditing e(makeProject(QSize(1920, 1080)));
    // The accepted types run from 1 to 7, so 0 and 8 are the nearest values on either side. The
    // project starts at 1, OriginalSize, and has to stay there.
    for (int type : {0, 8, -1}) {
        e.meta.setCanvasRatioType(EditEnums::CanvasRatioType(type));
        QCOMPARE(e.project->canvasRatio, 1);
        QCOMPARE(e.project->canvasSize, QSize(1920, 1080));
    }
    // Checked once after the loop: the log is not cleared in between, so a signal from any of the
    // three writes would still be in it.
    QCOMPARE(e.log, QStringList());
}

// A crop under another aspect keeps the canvas; going back to OriginalSize takes the crop's size.
void TestEditMetadata::originalSizeFollowsTheCrop()
{
    BoundEditing e(makeProject(QSize(1920, 1080)));
    e.meta.setCanvasRatioType(EditEnums::Ratio1_1);
    // Drops the entries of the aspect change, so that the next check sees the crop alone.
    e.log.clear();
    e.meta.setCropRect(QRect(100, 50, 800, 600));
    // No editor.updateCanvasSize here, unlike the rows of crop_data: under 1:1 the canvas stays
    // 1080 x 1080, so the editor has no new size to adopt.
    QCOMPARE(e.log, names({"cropRectChanged", "requestRefreshFrame"}));
    QCOMPARE(e.meta.canvasSize(), QSize(1080, 1080));
    e.meta.setCanvasRatioType(EditEnums::OriginalSize);
    QCOMPARE(e.meta.canvasSize(), QSize(800, 600));
}

void TestEditMetadata::crop_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("stored"); // the screen layer's sourceRegion afterwards
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QStringList>("log");
    // These rows run under OriginalSize, where the canvas follows the crop. The editor therefore
    // adopts the new size first, then the panels hear of the crop, then the redraw is requested.
    const QStringList changed = names({"editor.updateCanvasSize", "cropRectChanged", "requestRefreshFrame"});
    QTest::newRow("inside") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600) << QSize(800, 600) << changed;
    // Not clamped: a crop reaching past the edge is stored as written.
    QTest::newRow("partly outside") << QRect(1800, 1000, 400, 300) << QRect(1800, 1000, 400, 300)
                                    << QSize(400, 300) << changed;
    // The fixture stores no region, which reads as the whole capture. Writing that same rectangle
    // is no change, so the stored region stays null instead of becoming (0, 0, 1920, 1080).
    QTest::newRow("the current crop") << QRect(0, 0, 1920, 1080) << QRect() << QSize(1920, 1080) << QStringList();
    // Refused: either would leave an empty canvas under OriginalSize.
    QTest::newRow("empty") << QRect() << QRect() << QSize(1920, 1080) << QStringList();
    // Not a null rectangle, since its height is 500, but still an empty one: checking for null
    // alone would let it through.
    QTest::newRow("zero width") << QRect(10, 10, 0, 500) << QRect() << QSize(1920, 1080) << QStringList();
    QTest::newRow("wholly outside") << QRect(2000, 0, 300, 300) << QRect() << QSize(1920, 1080) << QStringList();
    // Ends at y = -100, above the top edge. Together with the row before, it covers both a start
    // beyond the far edge and an end before the near one.
    QTest::newRow("wholly above") << QRect(0, -400, 300, 300) << QRect() << QSize(1920, 1080) << QStringList();
}

void TestEditMetadata::crop()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, stored);
    QFETCH(QSize, canvas);
    QFETCH(QStringList, log);
    BoundEditing e(makeProject(QSize(1920, 1080)));
    e.meta.setCropRect(rect);
    QCOMPARE(e.log, log);
    QCOMPARE(e.project->initialLayers.at(0).sourceRegion, stored);
    QCOMPARE(e.meta.canvasSize(), canvas);
    // Rows with an empty log changed nothing, so a refused rectangle is not expected to read back;
    // what is stored for them is checked above.
    if (!log.isEmpty())
        QCOMPARE(e.meta.cropRect(), rect);
}

// A region capture measures the crop against its recorded region; one that stored no region
// measures by its video, so its canvas never becomes 0 x 0.
void TestEditMetadata::captureAreaOfARegionLayer()
{
    // The capture fields are filled in before BoundEditing binds the project, so that the editing
    // state sees a region capture from the start.
    auto project = makeProject(QSize(800, 600), false);
    LayerProperties &screen = project->initialLayers[0];
    screen.screenCaptureMode = 1;
    screen.orginSourceRegion = QRect(100, 50, 800, 600);
    screen.sourceRegion = QRect(100, 50, 800, 600);
    BoundEditing e(project);
    QCOMPARE(e.meta.canvasOriginSize(), QSize(800, 600));
    QCOMPARE(e.meta.cropOriginSize(), QSize(800, 600));
    // The crop is relative to the recorded region: a stored sourceRegion equal to that region
    // reads as starting at (0, 0).
    QCOMPARE(e.meta.cropRect(), QRect(0, 0, 800, 600));
    e.meta.setCropRect(QRect(200, 100, 400, 300));
    // Writing adds the region's origin back: (200, 100) in the crop's terms plus (100, 50) is
    // stored as (300, 150). The size is not touched.
    QCOMPARE(e.project->initialLayers.at(0).sourceRegion, QRect(300, 150, 400, 300));
    QCOMPARE(e.meta.canvasSize(), QSize(400, 300));

    auto unrecorded = makeProject(QSize(1280, 720), false);
    // orginSourceRegion is left unset on purpose; the 1280 x 720 of the video has to take its
    // place, and the 1:1 canvas below is computed from it.
    unrecorded->initialLayers[0].screenCaptureMode = 2;
    BoundEditing w(unrecorded);
    QCOMPARE(w.meta.canvasOriginSize(), QSize(1280, 720));
    w.meta.setCanvasRatioType(EditEnums::Ratio1_1);
    QCOMPARE(w.meta.canvasSize(), QSize(720, 720));
}

// One row per write through the property system. The log column gives the complete expected
// sequence, so an extra signal fails a row just as a missing one does. Rows without a before value
// start from the fixture's own values, for example padding 10, cursor size 3 and camera size 30.
void TestEditMetadata::writes_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("before"); // written first, its signals not counted; invalid: none
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<QStringList>("log");

    auto row = [](const char *name, const char *property, QVariant before, QVariant value, QVariant read,
                  QStringList log) {
        QTest::newRow(name) << QByteArray(property) << before << value << read << log;
    };
    const QStringList padding = names({"paddingChanged", "requestRefreshFrame"});
    // Padding is held between 0 and 35 and loses its fraction: 40 reads 35, -3 reads 0 and 12.9
    // reads 12.
    row("padding 40", "padding", {}, 40.0, 35.0, padding);
    row("padding -3", "padding", {}, -3.0, 0.0, padding);
    row("padding 12.9", "padding", {}, 12.9, 12.0, padding);
    // Compared before the limit: 40 differs from the stored 35, so it is announced again.
    row("padding 40 over 35", "padding", 35.0, 40.0, 35.0, padding);
    // The fraction is dropped before the comparison: 10.7 becomes 10, which is what the project
    // already holds, so nothing is announced.
    row("padding 10.7 over 10", "padding", {}, 10.7, 10.0, {});

    // Cursor size is held between 1 and 8.
    const QStringList cursor = names({"cursorSizeChanged", "requestRefreshFrame"});
    row("cursorSize 0.5", "cursorSize", {}, 0.5, 1.0, cursor);
    row("cursorSize 12", "cursorSize", {}, 12.0, 8.0, cursor);
    row("cursorSize 3 unchanged", "cursorSize", {}, 3.0, 3.0, {});
    // Here the limit comes before the comparison, the reverse of padding: 9 becomes 8, equals the
    // stored 8, and stays silent.
    row("cursorSize 9 over 8", "cursorSize", 8.0, 9.0, 8.0, {});

    // Shadow strength is held between 0 and 1.
    const QStringList shadow = names({"layerShadowChanged", "requestRefreshFrame"});
    row("layerShadow 1.5", "layerShadow", {}, 1.5, 1.0, shadow);
    row("layerShadow -0.2", "layerShadow", {}, -0.2, 0.0, shadow);
    row("layerShadow 0.5 unchanged", "layerShadow", {}, 0.5, 0.5, {});

    row("roundCorner 25", "roundCorner", {}, 25.0, 25.0, names({"roundCornerChanged", "requestRefreshFrame"}));
    // The camera's corner value is held between 0 and 50. The next row starts from 20, so that
    // falling to 0 is certain to be a change that gets announced.
    row("cameraRoundCorner 75", "cameraRoundCorner", {}, 75, 50,
        names({"cameraRoundCornerChanged", "requestRefreshFrame"}));
    row("cameraRoundCorner -5", "cameraRoundCorner", 20, -5, 0,
        names({"cameraRoundCornerChanged", "requestRefreshFrame"}));
    row("showCursor", "showCursor", {}, false, false, names({"showCursorChanged", "requestRefreshFrame"}));
    row("showCamera", "showCamera", {}, false, false, names({"showCameraChanged", "requestRefreshFrame"}));
    row("showCamera unchanged", "showCamera", {}, true, true, {});
    row("cameraMirror", "cameraMirror", {}, true, true, names({"cameraMirrorChanged", "requestRefreshFrame"}));
    row("screenAnimationStyle", "screenAnimationStyle", {}, 1, 1,
        names({"screenAnimationStyleChanged", "requestRefreshFrame"}));
    row("cursorAnimationStyle", "cursorAnimationStyle", {}, 3, 3,
        names({"cursorAnimationStyleChanged", "requestRefreshFrame"}));
    // Only a direct write of the size announces canvasSizeChanged; an aspect change or a crop that
    // alters the canvas uses its own signal instead.
    row("canvasSize", "canvasSize", {}, QSize(800, 600), QSize(800, 600),
        names({"editor.updateCanvasSize", "canvasSizeChanged", "requestRefreshFrame"}));

    // Mutes and the name change no picture: no redraw.
    row("muteSystem", "muteSystem", {}, true, true, names({"muteSystemChanged"}));
    row("muteMicro", "muteMicro", {}, true, true, names({"muteMicroChanged"}));
    row("muteMicro unchanged", "muteMicro", {}, false, false, {});
    row("projectName", "projectName", {}, QStringLiteral("Renamed"), QStringLiteral("Renamed"),
        names({"projectNameChanged"}));

    row("cameraPosType preset", "cameraPosType", {}, int(CameraClip::TopLeft), int(CameraClip::TopLeft),
        names({"cameraPosTypeChanged", "requestRefreshFrame"}));
    row("cameraPosType Custom", "cameraPosType", {}, int(CameraClip::Custom), int(CameraClip::Custom),
        names({"cameraPosTypeChanged", "requestRefreshFrame"}));
    // Types past either end of the enum are dropped without a signal, and the camera keeps the
    // fixture's BottomRight.
    row("cameraPosType outside", "cameraPosType", {}, 10, int(CameraClip::BottomRight), {});
    row("cameraPosType negative", "cameraPosType", {}, -1, int(CameraClip::BottomRight), {});
    // The panels' preset buttons follow the type, which a drag makes Custom.
    row("cameraPos", "cameraPos", {}, QPointF(0.1, 0.2), QPointF(0.1, 0.2),
        names({"cameraPosChanged", "cameraPosTypeChanged", "requestRefreshFrame"}));
    // The before write has already turned the type to Custom, so this move changes only the
    // position and cameraPosTypeChanged must not come again.
    row("cameraPos while Custom", "cameraPos", QPointF(0.1, 0.2), QPointF(0.3, 0.2), QPointF(0.3, 0.2),
        names({"cameraPosChanged", "requestRefreshFrame"}));
    row("cameraSize 40", "cameraSize", {}, 40, 40, names({"cameraSizeChanged", "requestRefreshFrame"}));
    row("cameraSize unchanged", "cameraSize", {}, 30, 30, {});
}

void TestEditMetadata::writes()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, before);
    QFETCH(QVariant, value);
    QFETCH(QVariant, read);
    QFETCH(QStringList, log);
    BoundEditing e(makeProject(QSize(1920, 1080)));
    if (before.isValid()) {
        // setProperty() returns false when the class declares no such property or the value can't
        // be converted, so a misspelled name in a row fails here instead of quietly creating a
        // dynamic property.
        QVERIFY(e.meta.setProperty(property, before));
        e.log.clear();
    }
    // Clearing the log does not undo a redraw made by the before write, so redraws are counted
    // from this point.
    const int redrawsBefore = e.editor.redraws();
    QVERIFY(e.meta.setProperty(property, value));
    QCOMPARE(e.log, log);
    QVERIFY2(sameValue(e.meta.property(property), read),
             qPrintable(QStringLiteral("read %1").arg(e.meta.property(property).toString())));
    // Exactly one redraw when the row's log holds requestRefreshFrame, none otherwise. This ties
    // the signal to the call that really reaches the editor.
    QCOMPARE(e.editor.redraws() - redrawsBefore, int(log.contains(QStringLiteral("requestRefreshFrame"))));
    // Nothing but the subtitle switches writes the file.
    QVERIFY(!QFile::exists(e.project->projectFilePath()));
}

void TestEditMetadata::subtitleWritesSaveAtOnce()
{
    // Declared before the project so that it outlives it: the folder is deleted only after
    // everything that may write there is gone.
    QTemporaryDir dir;
    BoundEditing e(makeProject(QSize(1920, 1080), true, dir.path()));
    QSignalSpy saved(e.project.get(), &RecordMetadata::saved);

    e.meta.setShowSubtitle(false);
    // The panels hear of the change first, then the editor rebuilds its subtitle state, and the
    // redraw comes last so that it draws the new state.
    QCOMPARE(e.log, names({"showSubtitleChanged", "editor.updateSubtitle", "requestRefreshFrame"}));
    QCOMPARE(saved.count(), 1);
    // A second object, loaded from the file, shows what was really written; e.project would only
    // show the values in memory.
    RecordMetadata onDisk;
    QVERIFY(onDisk.load(e.project->projectFilePath()));
    QCOMPARE(onDisk.subtitle.enabled, false);

    e.log.clear();
    e.meta.setSubtitleFontSize(60);
    QCOMPARE(e.log, names({"subtitleFontSizeChanged", "editor.updateSubtitle", "requestRefreshFrame"}));
    QVERIFY(onDisk.load(e.project->projectFilePath()));
    QCOMPARE(onDisk.subtitle.style.fontSize, 60.0f);
    QCOMPARE(e.meta.subtitleFontSize(), 60);

    e.log.clear();
    // Both values are already stored, so neither write may signal or save: the count of saves
    // below stays at 2.
    e.meta.setSubtitleFontSize(60);
    e.meta.setShowSubtitle(false);
    QCOMPARE(e.log, QStringList());
    QCOMPARE(saved.count(), 2);

    // The other writes wait for saveToJson.
    e.meta.setPadding(20);
    // The file still holds the fixture's padding of 10, although 20 is already set in memory.
    QVERIFY(onDisk.load(e.project->projectFilePath()));
    QCOMPARE(onDisk.canvasPadding, 10);
    e.meta.saveToJson();
    QVERIFY(onDisk.load(e.project->projectFilePath()));
    QCOMPARE(onDisk.canvasPadding, 20);
}

// Camera geometry through the writes, in fractions of a 1920 x 1080 canvas.
void TestEditMetadata::cameraPlacement()
{
    BoundEditing e(makeProject(QSize(1920, 1080)));
    // A reference, so the checks below see each write as it lands. It stays good only while the
    // list keeps its storage: copying initialLayers in this test would make the next write detach,
    // and the reference would go on showing the old values.
    const LayerProperties &camera = e.project->initialLayers.at(1);
    QCOMPARE(e.meta.cameraSize(), 30);
    e.meta.setCameraSize(40);
    // Size 40 is a height of 0.4; the width is 0.4 * 16 / 9 = 0.711111. BottomRight then puts the
    // corner at 1 - 0.711111 = 0.288889 and 1 - 0.4 = 0.6.
    QVERIFY2(sameRect(camera.geometry, QRectF(0.288889, 0.6, 0.711111, 0.4)),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(camera.geometry.x()).arg(camera.geometry.y())
                            .arg(camera.geometry.width()).arg(camera.geometry.height())));
    QCOMPARE(e.meta.cameraSize(), 40);

    e.meta.setCameraPosType(CameraClip::Center);
    // Centred, the margin is halved on each side: 0.288889 / 2 = 0.144444 and 0.6 / 2 = 0.3.
    QVERIFY(sameRect(camera.geometry, QRectF(0.144444, 0.3, 0.711111, 0.4)));
    e.meta.setCameraPos(QPointF(0.05, 0.1));
    QCOMPARE(e.meta.cameraPosType(), CameraClip::Custom);
    QCOMPARE(camera.cameraPosType, int(CameraClip::Custom));
    QVERIFY(sameRect(camera.geometry, QRectF(0.05, 0.1, 0.711111, 0.4)));
    // Custom keeps the corner where it is while resizing.
    e.meta.setCameraSize(20);
    // Only the size changes: 0.2 high and 0.2 * 16 / 9 = 0.355556 wide. A preset would have moved
    // the corner to stay against its edge.
    QVERIFY(sameRect(camera.geometry, QRectF(0.05, 0.1, 0.355556, 0.2)));
    e.log.clear();
    e.meta.setCameraPosType(CameraClip::Custom);
    QCOMPARE(e.log, QStringList());

    e.meta.setCameraRoundCorner(75);
    // 75 is limited to 50, the top of the range, which the layer stores as a radius of 1.0.
    QCOMPARE(camera.cornerRadius, 1.0);
}

void TestEditMetadata::withoutCamera()
{
    BoundEditing e(makeProject(QSize(1920, 1080), false));
    // Taken before the writes. QList shares its data until one side is modified, so this copy
    // keeps the old layers whatever happens to the project's list.
    const QList<LayerProperties> layers = e.project->initialLayers;
    QCOMPARE(e.meta.cameraValid(), false);
    // These are fallback values, and they differ from those of the fixture's camera (size 30,
    // BottomRight), so a value read from a real layer would not pass.
    QCOMPARE(e.meta.cameraSize(), 20);
    QCOMPARE(e.meta.cameraPosType(), CameraClip::BottomLeft);
    QCOMPARE(e.meta.showCamera(), false);
    QCOMPARE(e.meta.cameraRoundCorner(), 0);
    QCOMPARE(e.meta.cameraPos(), QPointF(0, 0));
    e.meta.setShowCamera(true);
    e.meta.setCameraPosType(CameraClip::TopLeft);
    e.meta.setCameraPos(QPointF(0.2, 0.2));
    e.meta.setCameraSize(40);
    e.meta.setCameraRoundCorner(10);
    e.meta.setCameraMirror(true);
    QCOMPARE(e.log, QStringList());
    // A write without a camera must neither add a layer nor land on the screen layer; comparing
    // the JSON covers each field that is saved.
    QCOMPARE(e.project->initialLayers.size(), layers.size());
    QCOMPARE(e.project->initialLayers.at(0).toJson(), layers.at(0).toJson());
}

// Before init: the defaults, no lists, and writes that change nothing but the own fields.
void TestEditMetadata::withoutProject()
{
    EditMetadata meta;
    QStringList log;
    // Connected to the bare EditMetadata, as there is no editor to log: what follows shows its own
    // signals only.
    SignalLog signalLog(&meta, &log);
    QCOMPARE(meta.duration(), qlonglong(0));
    QCOMPARE(meta.projectName(), QString());
    QCOMPARE(meta.canvasOriginSize(), QSize());
    QCOMPARE(meta.canvasSize(), QSize());
    QCOMPARE(meta.canvasRatioType(), EditEnums::OriginalSize);
    QCOMPARE(meta.cropRect(), QRect());
    QCOMPARE(meta.padding(), 0.0);
    QCOMPARE(meta.showCursor(), true);
    QCOMPARE(meta.cursorSize(), 3.0);
    QCOMPARE(meta.muteSystem(), true);
    QCOMPARE(meta.muteMicro(), true);
    QCOMPARE(meta.showSubtitle(), true);
    QCOMPARE(meta.subtitleFontSize(), 48);
    QCOMPARE(int(meta.cursorAnimationStyle()), 1);
    QCOMPARE(meta.audioValid(), false);
    QVERIFY(!meta.backgroundListModel() && !meta.cursorListModel() && !meta.clickEffectListModel());
    QVERIFY(!meta.zoomEventListModel() && !meta.videoClipListModel() && !meta.cameraClipListModel());

    meta.setPadding(20);
    meta.setCanvasRatioType(EditEnums::Ratio1_1);
    meta.setCropRect(QRect(0, 0, 10, 10));
    meta.setProjectName(QStringLiteral("x"));
    meta.setMuteSystem(false);
    meta.setShowSubtitle(false);
    // Kept in EditMetadata itself, so it reads back at the end without a project, although the
    // write emits nothing here. The background type below is also kept there but does announce
    // itself.
    meta.setBackgroundImagePath(QStringLiteral("/nonexistent.png"));
    QCOMPARE(log, QStringList());
    meta.setBackgroundType(EditMetadata::Color);
    QCOMPARE(log, names({"backgroundTypeChanged"}));
    QCOMPARE(meta.backgroundImagePath(), QStringLiteral("/nonexistent.png"));
}

void TestEditMetadata::initAnnouncesEveryBoundValue()
{
    QStringList log;
    auto project = makeProject(QSize(1920, 1080));
    // Selections are set before init, so the checks on the lists further down prove that init took
    // them from the project.
    project->clickEffectType = 2;
    project->cursorStyleId = QStringLiteral("007");
    project->background.type = 1;
    FakeOrvaneEditor editor(project, &log);
    EditMetadata meta;
    // Has to be connected before init, or the signals init emits would be missed. It shares the
    // list with the editor, which puts calls and signals into one sequence.
    SignalLog signalLog(&meta, &log);
    const QJsonObject before = project->toJson();
    meta.init(&editor);

    // The lists' own selections while filling reach no handler: no background, cursor or redraw.
    QCOMPARE(log, names({"editor.bindEditMetadata", "projectNameChanged", "canvasOriginSizeChanged", "canvasSizeChanged",
                         "canvasRatioTypeChanged", "cropOriginSizeChanged", "cropRectChanged", "paddingChanged",
                         "roundCornerChanged", "showCursorChanged", "cursorSizeChanged", "showSubtitleChanged",
                         "subtitleFontSizeChanged", "cameraValidChanged", "cameraMirrorChanged",
                         "audioValidChanged", "systemAudioValidChanged", "microAudioValidChanged",
                         "muteSystemChanged", "muteMicroChanged", "screenAnimationStyleChanged",
                         "cursorAnimationStyleChanged"}));
    // Binding only reads: filling the lists and selecting their entries must leave the project
    // exactly as it was opened.
    QCOMPARE(project->toJson(), before);
    QCOMPARE(editor.bound(), &meta);
    QCOMPARE(meta.clickEffectListModel()->getSelectedType(), ClickEffectListModel::Ripple);
    QCOMPARE(meta.cursorListModel()->getSelectedCursorId(), QStringLiteral("007"));

    // The clip lists are the project's; edits of zooms and camera clips redraw, of video clips not.
    QCOMPARE(meta.zoomEventListModel(), project->zoomEventListModel().get());
    QCOMPARE(meta.videoClipListModel(), project->videoClipListModel().get());
    project->zoomEventListModel()->addZoomEvent(ZoomEvent());
    project->videoClipListModel()->addClip(VideoClip(QStringLiteral("v"), 0, 1000, 1.0));
    // Read after both additions, so that whatever they trigger is not counted against the edits
    // that follow.
    const int redraws = editor.redraws();
    project->zoomEventListModel()->setProperty(0, QStringLiteral("zooms"), 1.5);
    QCOMPARE(editor.redraws(), redraws + 1);
    project->videoClipListModel()->setProperty(0, QStringLiteral("speed"), 2.0);
    // Still one more than the baseline, the zoom's redraw: changing the speed of a video clip
    // added none.
    QCOMPARE(editor.redraws(), redraws + 1);

    // The history entry follows the name (init announced the first one).
    meta.setProjectName(QStringLiteral("Demo"));
    QCOMPARE(editor.renames(), QStringList({QStringLiteral("Editing"), QStringLiteral("Demo")}));
}

void TestEditMetadata::initIsRefusedWithoutProjectOrTwice()
{
    QStringList log;
    FakeOrvaneEditor closed(nullptr, &log);
    EditMetadata meta;
    // Must come before the call that warns. It also makes the warning compulsory, because Qt Test
    // fails a test whose expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[EditMeta\\] init")));
    meta.init(&closed);
    QCOMPARE(log, QStringList());
    QVERIFY(!meta.backgroundListModel());

    // init takes any QObject, so one that is no editor has to be turned down while running, with
    // the same warning.
    QObject notAnEditor;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[EditMeta\\] init")));
    meta.init(&notAnEditor);

    FakeOrvaneEditor editor(makeProject(QSize(1280, 720)), &log);
    // The same object still binds after two refusals: a failed init leaves nothing behind that
    // would block a later one.
    meta.init(&editor);
    BackgroundListModel *lists = meta.backgroundListModel();
    QVERIFY(lists);
    FakeOrvaneEditor other(makeProject(QSize(640, 360)), &log);
    // Drops the announcements of the successful init, so that the empty log below speaks for the
    // refused one alone.
    log.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[EditMeta\\] init")));
    meta.init(&other);
    QCOMPARE(log, QStringList());
    QCOMPARE(meta.backgroundListModel(), lists);
    // Still the size of the first project, not the 640 x 360 of the second.
    QCOMPARE(meta.canvasSize(), QSize(1280, 720));
}

// The test class is declared in a .cpp file, so the .moc include after this line has to stay: it
// holds the meta-object through which Qt Test finds the slots to run.
QTEST_MAIN(TestEditMetadata)
#include "tst_edit_metadata.moc"
