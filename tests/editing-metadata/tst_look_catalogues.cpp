// The look galleries of EditMetadata: what they hold for a project, the background record each
// choice writes, and the custom background picture copied into the project. The galleries
// read the test's own looks (34 wallpaper names, cursor sets "000" and "007").
#include "../support/TestFiles.h"
#include "EditingTestProject.h"
#include "common/BuiltinBackgrounds.h"
#include "editing/LookCatalogues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Lower-case hex digest of the UTF-8 text. The tests rebuild the gallery ids with it: a
// wallpaper's id is the digest of its qrc URL, a colour's that of the colour text plus its type
// digit, such as "#FFA7002" for preset #FFA700.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The result is both the expected path and the input of the expected id, so a change of this
// prefix changes the ids of stored projects as well.
QString wallpaperUrl(const QString &name)
{
    return QStringLiteral("qrc:/velrecorder_core/src/resources/background/") + name;
}

// Builds an expected call log. Lists compare element by element, so the order of the names is part
// of what a test demands.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *name : list)
        out << QString::fromLatin1(name);
    return out;
}

// One line per record, so that a failed comparison shows every field at once. The three texts go
// in through one arg() call, which keeps a percent sign in one of them from being taken for the
// place of another.
QString recordText(const BackgroundSettings &b)
{
    return QStringLiteral("{%1, '%2', '%3', %4, %5}")
        .arg(b.type)
        .arg(b.builtInImageId, b.backgroundImagePath, b.backgroundColor)
        .arg(b.colorType);
}

// A file that cannot be opened gives the same empty array as an empty one, so two equal results
// prove a copy only where the source is known to exist.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImage::save() picks the format from the suffix. The result is the path, or empty when saving
// failed. Different colours make pictures with different bytes, by which the copies are told
// apart.
QString writePicture(const QString &path, const QColor &color)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path) ? path : QString();
}

} // namespace

using VelRecTest::filesUnder;

// Qt Test runs the private slots in the order declared, and a slot with a _data partner once per
// row. Every test builds its own models or project, so none depends on what an earlier one left
// behind.
class TestLookCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void gallerySelectionWalks();
    void wallpapers();
    void colours_data();
    void colours();
    void cursorSetsAndClickEffects();
    void choices_data();
    void choices();
    void customBackgroundCopy();
    void customBackgroundRefused_data();
    void customBackgroundRefused();
};

// The one-selection rule of the galleries on the cases the panels hit.
void TestLookCatalogues::gallerySelectionWalks()
{
    ClickEffectListModel effects;
    effects.addEffect(ClickEffectListModel::None);
    effects.addEffect(ClickEffectListModel::Circle);
    effects.addEffect(ClickEffectListModel::Ripple);
    // Selected before the spies exist, so that they count only the move from Circle to Ripple.
    effects.setSelectedByType(ClickEffectListModel::Circle);
    QSignalSpy rows(&effects, &QAbstractItemModel::dataChanged);
    QSignalSpy chosen(&effects, &ClickEffectListModel::selectionChanged);
    QVERIFY(effects.setSelectedByType(ClickEffectListModel::Ripple));
    // A move touches two rows and announces each on its own: first the row that loses the
    // selection (1), then the row that gains it (2).
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(rows.at(1).at(0).toModelIndex().row(), 2);
    // Argument 2 of dataChanged is the list of changed roles; only the selection flag may be in
    // it.
    QCOMPARE(rows.at(1).at(2).value<QList<int>>(), QList<int>{ClickEffectListModel::IsSelect});
    // takeFirst() also removes the emission, so the next takeFirst() on this spy reads the
    // following change and not this one again.
    QCOMPARE(chosen.takeFirst().at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::Ripple);
    QCOMPARE(effects.getSelectedType(), ClickEffectListModel::Ripple);
    QCOMPARE(effects.data(effects.index(2), ClickEffectListModel::Type).value<ClickEffectListModel::ClickEffectType>(),
             ClickEffectListModel::Ripple);
    // No row has type 7. The call returns false, but the old selection is dropped all the same and
    // None is announced.
    QVERIFY(!effects.setSelectedByType(ClickEffectListModel::ClickEffectType(7)));
    QCOMPARE(chosen.takeFirst().at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::None);
    QCOMPARE(effects.getSelectedType(), ClickEffectListModel::None);

    BackgroundColorListModel colours;
    QSignalSpy colourChosen(&colours, &BackgroundColorListModel::selectionChanged);
    // Even with no rows a failed selection is announced, with an empty id.
    QVERIFY(!colours.setSelectedById(QStringLiteral("any")));
    QCOMPARE(colourChosen.takeFirst().at(0).toString(), QString());
    QList<BackgroundColorInfo *> entries;
    for (const char *text : {"#000000", "#FFFFFF"}) {
        entries << new BackgroundColorInfo;
        // The colour comes before the id because the id is computed from the text that color()
        // returns.
        entries.last()->setColor(QString::fromLatin1(text));
        entries.last()->setId(generateColorId(entries.last()->color(), 2));
        colours.addColor(entries.last());
    }
    const QString white = entries.at(1)->id();
    // This first selection happens before the three spies below are attached, so their counts
    // start at the repeated one.
    QVERIFY(colours.setSelectedById(white));
    BackgroundColorInfo *whiteRow = entries.at(1);
    QSignalSpy flag(whiteRow, &BackgroundColorInfo::isSelectedChanged);
    QSignalSpy colourChanged(whiteRow, &BackgroundColorInfo::colorChanged);
    QSignalSpy colourRows(&colours, &QAbstractItemModel::dataChanged);
    QVERIFY(colours.setSelectedById(white)); // again: cleared and set, announced twice
    QCOMPARE(flag.count(), 2);
    QCOMPARE(colourRows.count(), 2);
    // Storing the text the row already has returns true and leaves the row's own colorChanged
    // silent, yet the model still announces the row: two emissions from the selection above plus
    // this one make 3.
    QVERIFY(colours.setColorById(white, QStringLiteral("#FFFFFF")));
    QCOMPARE(colourChanged.count(), 0);
    QCOMPARE(colourRows.count(), 3);
    QCOMPARE(colourRows.last().at(2).value<QList<int>>(), QList<int>{BackgroundColorListModel::Color});
    QVERIFY(!colours.setColorById(QStringLiteral("nothing"), QStringLiteral("#123456")));

    CursorListModel cursors;
    // Filled with no set selected, so clearing finds no row to change and dataChanged stays
    // silent, while selectionChanged still reports the empty id.
    LookCatalogues::fillCursors(cursors, QString());
    QSignalSpy cursorRows(&cursors, &QAbstractItemModel::dataChanged);
    QSignalSpy cursorChosen(&cursors, &CursorListModel::selectionChanged);
    cursors.clearSelection();
    QCOMPARE(cursorRows.count(), 0);
    QCOMPARE(cursorChosen.takeFirst().at(0).toString(), QString());
    QVERIFY(cursors.setSelectedById(QStringLiteral("007")));
    // An unknown id does not leave "007" in place: a failed selection ends with nothing selected.
    QVERIFY(!cursors.setSelectedById(QStringLiteral("no such set")));
    QCOMPARE(cursors.getSelectedCursorId(), QString());
}

// Nothing is chosen in this test. The selection and the kind have to come from the stored record
// alone, once for a wallpaper and once for a custom picture.
void TestLookCatalogues::wallpapers()
{
    auto project = makeProject(QSize(1920, 1080));
    project->background.type = 1;
    // Stored as a digest, not as a path: the gallery has to find the row whose own id is equal.
    project->background.builtInImageId = md5(wallpaperUrl(QStringLiteral("20.jpg")));
    BoundEditing e(project);
    BackgroundListModel *list = e.meta.backgroundListModel();
    // Rows follow text order and not number order: 12.jpg stands at index 3, after names such as
    // 1, 10 and 11, and 9.jpg comes last, at index 33 of 34 rows.
    QCOMPARE(list->rowCount(), 34);
    const QModelIndex fourth = list->index(3);
    QCOMPARE(list->data(fourth, BackgroundListModel::BackgroundImagePathRole).toString(),
             wallpaperUrl(QStringLiteral("12.jpg")));
    QCOMPARE(list->data(list->index(33), BackgroundListModel::BackgroundImagePathRole).toString(),
             wallpaperUrl(QStringLiteral("9.jpg")));
    QCOMPARE(list->data(fourth, BackgroundListModel::BackgroundIdRole).toString(),
             md5(wallpaperUrl(QStringLiteral("12.jpg"))));
    // The thumbnail is the full picture's URL; no separate small file is expected.
    QCOMPARE(list->data(fourth, BackgroundListModel::BackgroundThumbnailUrlRole).toString(),
             wallpaperUrl(QStringLiteral("12.jpg")));
    QCOMPARE(list->data(fourth, BackgroundListModel::BackgroundIndexRole).toInt(), 3);
    QCOMPARE(list->getSelectedBackgroundId(), project->background.builtInImageId);
    QCOMPARE(e.meta.backgroundType(), EditMetadata::Wallpaper);

    // A custom picture: Image, and no wallpaper selected.
    auto custom = makeProject(QSize(1920, 1080));
    custom->background = LookCatalogues::customImageRecord(QStringLiteral("/somewhere/custom_background.png"));
    // A valid wallpaper id is left in a custom picture's record on purpose. The record's type
    // decides, so the id must not select a row.
    custom->background.builtInImageId = project->background.builtInImageId;
    BoundEditing c(custom);
    QCOMPARE(c.meta.backgroundType(), EditMetadata::Image);
    QCOMPARE(c.meta.backgroundListModel()->getSelectedBackgroundId(), QString());
}

// Each row is a stored record and what the colour gallery must make of it: the text of the custom
// entry, whether that entry is selected, and which preset is.
void TestLookCatalogues::colours_data()
{
    // As the rows use them, type 1 is a wallpaper and 2 a colour; colorType 1 is the custom entry
    // and 2 a preset.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("colorType");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("customColor");
    QTest::addColumn<bool>("customSelected");
    QTest::addColumn<int>("selectedPreset"); // 1-based, 0 for none

    // The colour stands seventh among the presets. The custom entry knows nothing of it and shows
    // #000000.
    QTest::newRow("preset #FFA700") << 2 << 2 << "#FFA700" << "#000000" << false << 7;
    // colorType decides before the text does: with 1 the colour belongs to the custom entry, even
    // where a preset has the same text.
    QTest::newRow("custom #FFFFFF, not the white preset") << 2 << 1 << "#FFFFFF" << "#FFFFFF" << true << 0;
    // The comparison is case-sensitive, so the lower-case text finds no preset. It does not move
    // to the custom entry either, and nothing is selected.
    QTest::newRow("preset by exact text only") << 2 << 2 << "#ffa700" << "#000000" << false << 0;
    // The colour fields are those of the first row; type 1 alone keeps the preset from being
    // selected.
    QTest::newRow("wallpaper") << 1 << 2 << "#FFA700" << "#000000" << false << 0;
    // An empty custom colour counts as none: the entry falls back to #000000 and stays unselected.
    QTest::newRow("custom colour left empty") << 2 << 1 << "" << "#000000" << false << 0;
}

void TestLookCatalogues::colours()
{
    QFETCH(int, type);
    QFETCH(int, colorType);
    QFETCH(QString, color);
    QFETCH(QString, customColor);
    QFETCH(bool, customSelected);
    QFETCH(int, selectedPreset);
    auto project = makeProject(QSize(1920, 1080));
    project->background.type = type;
    project->background.colorType = colorType;
    project->background.backgroundColor = color;
    BoundEditing e(project);
    BackgroundColorListModel *list = e.meta.backgroundColorListModel();
    // One custom entry at row 0, then the 13 presets at rows 1 to 13.
    QCOMPARE(list->rowCount(), 14);
    auto at = [list](int row, int role) { return list->data(list->index(row), role); };
    QCOMPARE(at(0, BackgroundColorListModel::Color).toString(), customColor);
    // The type digit is part of the hashed text, so white as the custom colour ("#FFFFFF1") and
    // white as a preset ("#FFFFFF2") have different ids and cannot be mistaken for each other.
    QCOMPARE(at(0, BackgroundColorListModel::Id).toString(), md5(customColor + QLatin1Char('1')));
    QCOMPARE(at(0, BackgroundColorListModel::Type).toInt(), 1);
    QCOMPARE(at(0, BackgroundColorListModel::IsSelect).toBool(), customSelected);
    for (int row = 1; row < 14; ++row) {
        // Row 0 is taken by the custom entry, so the preset at list position 0 is in row 1.
        QCOMPARE(at(row, BackgroundColorListModel::Color).toString(), LookCatalogues::presetColors().at(row - 1));
        QCOMPARE(at(row, BackgroundColorListModel::Id).toString(),
                 md5(LookCatalogues::presetColors().at(row - 1) + QLatin1Char('2')));
        QCOMPARE(at(row, BackgroundColorListModel::Type).toInt(), 2);
        // Checks the unselected rows too, so a second selected preset would fail. With
        // selectedPreset 0 no row matches, since the loop starts at 1.
        QCOMPARE(at(row, BackgroundColorListModel::IsSelect).toBool(), row == selectedPreset);
    }
    // Ties the number 7 in the data to a colour written out here; the loop alone compares the
    // gallery with presetColors() and would accept a reordered list.
    QCOMPARE(at(7, BackgroundColorListModel::Color).toString(), QStringLiteral("#FFA700"));
}

// The stored cursor set and click effect must show as selected as soon as the project is bound,
// without a choice being made.
void TestLookCatalogues::cursorSetsAndClickEffects()
{
    auto project = makeProject(QSize(1920, 1080));
    project->cursorStyleId = QStringLiteral("007");
    project->clickEffectType = 1;
    BoundEditing e(project);
    CursorListModel *cursors = e.meta.cursorListModel();
    QStringList ids;
    for (int row = 0; row < cursors->rowCount(); ++row)
        ids << cursors->data(cursors->index(row), CursorListModel::Id).toString();
    // Only the presence of the two known sets is demanded, not the number of rows; the failure
    // text lists the ids found.
    QVERIFY2(ids.contains(QStringLiteral("000")) && ids.contains(QStringLiteral("007")), qPrintable(ids.join(',')));
    QStringList sorted = ids;
    sorted.sort(Qt::CaseSensitive);
    // The rows must already be in case-sensitive text order, so sorting a copy changes nothing.
    QCOMPARE(ids, sorted);
    // Looked up instead of fixed, because other sets may stand before this one.
    const int row = int(ids.indexOf(QStringLiteral("007")));
    QCOMPARE(cursors->data(cursors->index(row), CursorListModel::ThumbnailUrl).toString(),
             QStringLiteral("qrc:/velrecorder_core/src/resources/mouse/007/Thumbnail.png"));
    QCOMPARE(cursors->data(cursors->index(row), CursorListModel::ImagePath).toString(), QString());
    QCOMPARE(cursors->getSelectedCursorId(), QStringLiteral("007"));
    // The same file as the thumbnail URL above, written as a ":/" path because QFile does not open
    // qrc: URLs.
    QVERIFY(QFile::exists(QStringLiteral(":/velrecorder_core/src/resources/mouse/007/Thumbnail.png")));

    ClickEffectListModel *effects = e.meta.clickEffectListModel();
    QCOMPARE(effects->rowCount(), 3);
    // The row number equals the stored number of the effect, which is how clickEffectType 1 comes
    // out as Circle below.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(effects->data(effects->index(i), ClickEffectListModel::Type).toInt(), i);
    QCOMPARE(effects->getSelectedType(), ClickEffectListModel::Circle);
}

// Each row names the gallery to act on and the id to choose, then the complete state and the call
// log expected afterwards. Fields the choice does not concern are listed too, so a stray write is
// noticed.
void TestLookCatalogues::choices_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("customColor"); // stored in the custom entry first when set
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("cursorStyleId");
    QTest::addColumn<int>("clickEffectType");
    QTest::addColumn<QStringList>("log");

    // The new background has to be uploaded before the frame is asked for; the other way round the
    // frame could still show the old one.
    const QStringList redraw = names({"editor.updateBackground", "requestRefreshFrame"});
    // The record as choices() prepares it, before anything is chosen.
    const QString untouched = QStringLiteral("{2, '', '', #1E1E1E, 1}");
    const QString twelve = md5(wallpaperUrl(QStringLiteral("12.jpg")));
    // A wallpaper writes the type, the id and the path, and leaves both colour fields as they
    // were.
    QTest::newRow("wallpaper") << "background" << twelve << ""
                               << QStringLiteral("{1, '%1', '%2', #1E1E1E, 1}").arg(twelve, wallpaperUrl("12.jpg"))
                               << "000" << 0 << redraw;
    // A preset writes its id into the same field a wallpaper uses, leaves the path empty and sets
    // colorType to 2.
    const QString blue = generateColorId(QStringLiteral("#0655D6"), 2);
    QTest::newRow("preset colour") << "color" << blue << ""
                                   << QStringLiteral("{2, '%1', '', #0655D6, 2}").arg(blue) << "000" << 0 << redraw;
    // The project's own colour is the custom entry's.
    const QString custom = generateColorId(QStringLiteral("#1E1E1E"), 1);
    // The entry keeps the id made from #1E1E1E after its colour becomes #123456. The record
    // therefore ends with the old id beside the new colour, and the id must not be recomputed when
    // the colour is stored.
    QTest::newRow("custom colour") << "color" << custom << "#123456"
                                   << QStringLiteral("{2, '%1', '', #123456, 1}").arg(custom) << "000" << 0 << redraw;
    // An id without a row changes no field and asks for no redraw.
    QTest::newRow("unknown colour") << "color" << "nothing" << "" << untouched << "000" << 0 << QStringList();
    QTest::newRow("cursor set") << "cursor" << "007" << "" << untouched << "007" << 0
                                << names({"editor.updateCursor", "requestRefreshFrame"});
    QTest::newRow("unknown cursor set") << "cursor" << "nothing" << "" << untouched << "000" << 0 << QStringList();
    // The id is the effect's number as text; it is turned into the enum in choices().
    QTest::newRow("click effect, no redraw") << "effect" << "2" << "" << untouched << "000" << 2 << QStringList();
}

// Each choice in a gallery writes the project exactly; the record is read back as
// {type, builtInImageId, backgroundImagePath, backgroundColor, colorType}.
void TestLookCatalogues::choices()
{
    QFETCH(QString, list);
    QFETCH(QString, id);
    QFETCH(QString, customColor);
    QFETCH(QString, record);
    QFETCH(QString, cursorStyleId);
    QFETCH(int, clickEffectType);
    QFETCH(QStringList, log);
    auto project = makeProject(QSize(1920, 1080));
    // A fresh record replaces whatever makeProject() put there. colorType 1 makes its default
    // colour the custom entry's, on which the id in the "custom colour" row depends.
    project->background = BackgroundSettings();
    project->background.colorType = 1;
    BoundEditing e(project);
    // Kept as a lambda because the whole choice is replayed at the end, including the storing of
    // the custom colour. A failing QVERIFY in it leaves only the lambda; the comparisons after the
    // call still run.
    const auto chooseBackground = [&] {
        if (list == QLatin1String("background")) {
            QVERIFY(e.meta.backgroundListModel()->setSelectedById(id));
        } else {
            // The colour is stored before the entry is selected, because selecting is what carries
            // the row's current colour into the record.
            if (!customColor.isEmpty())
                QVERIFY(e.meta.backgroundColorListModel()->setColorById(id, customColor));
            // An expected message has to be registered before each call that prints it, and Qt
            // Test fails the test if it does not arrive. Inside the lambda this covers both
            // rounds.
            if (id == QLatin1String("nothing"))
                QTest::ignoreMessage(QtDebugMsg, "查询背景颜色信息失败!");
            e.meta.backgroundColorListModel()->setSelectedById(id);
        }
    };
    const bool background = list == QLatin1String("background") || list == QLatin1String("color");
    if (background) {
        chooseBackground();
    } else if (list == QLatin1String("cursor")) {
        if (id == QLatin1String("nothing"))
            QTest::ignoreMessage(QtDebugMsg, "鼠标样式选择为空");
        e.meta.cursorListModel()->setSelectedById(id);
    } else {
        e.meta.clickEffectListModel()->setSelectedByType(ClickEffectListModel::ClickEffectType(id.toInt()));
    }
    // All three parts of the project are compared for every gallery, so a cursor choice that
    // touched the background would fail here.
    QCOMPARE(recordText(project->background), record);
    QCOMPARE(project->cursorStyleId, cursorStyleId);
    QCOMPARE(project->clickEffectType, clickEffectType);
    QCOMPARE(e.log, log);
    // The panel sets the kind itself.
    QCOMPARE(e.meta.backgroundType(), EditMetadata::Color);

    // The same background handed over again (the page does so when it is built) asks for no
    // upload and no redraw.
    if (background) {
        // Emptied so that the second round is judged alone: an equal record must leave the log
        // empty.
        e.log.clear();
        chooseBackground();
        QCOMPARE(recordText(project->background), record);
        QCOMPARE(e.log, QStringList());
    }
}

// The steps build on one another: files, record and current path carry over from each to the next,
// so moving a step changes what the later ones expect.
void TestLookCatalogues::customBackgroundCopy()
{
    QTemporaryDir dir;
    const QString assets = dir.filePath(QStringLiteral("project/assets/edit_session"));
    QVERIFY(QDir().mkpath(assets));
    // Two suffixes, the last in capitals: only the last one is kept, and with its case, which
    // gives custom_background.JPG.
    const QString jpeg = writePicture(dir.filePath(QStringLiteral("picked.jpeg.JPG")), Qt::red);
    const QString png = writePicture(dir.filePath(QStringLiteral("other.png")), Qt::green);
    QVERIFY(!jpeg.isEmpty() && !png.isEmpty());
    BoundEditing e(makeProject(QSize(1920, 1080), true, dir.filePath(QStringLiteral("project"))));
    const QString jpegCopy = assets + QStringLiteral("/custom_background.JPG");
    const QString pngCopy = assets + QStringLiteral("/custom_background.png");

    e.meta.setBackgroundImagePath(jpeg);
    // The file is copied byte for byte, not decoded and saved again.
    QCOMPARE(fileBytes(jpegCopy), fileBytes(jpeg));
    // The record holds the path of the copy and not of the picked file, so the project does not
    // depend on a file outside its folder. The colour fields stay for a later return to a colour.
    QCOMPARE(recordText(e.project->background), QStringLiteral("{3, '', '%1', #1E1E1E, 1}").arg(jpegCopy));
    QCOMPARE(e.meta.backgroundType(), EditMetadata::Image);
    // The kind changes first and the path is announced last, after the upload and the redraw
    // request.
    QCOMPARE(e.log, names({"backgroundTypeChanged", "editor.updateBackground", "requestRefreshFrame",
                           "backgroundImagePathChanged"}));

    e.log.clear();
    // The path already in use: no second upload, redraw or notice.
    e.meta.setBackgroundImagePath(jpeg);
    QCOMPARE(e.log, QStringList());

    // A PNG after the JPEG: both copies stay.
    e.meta.setBackgroundImagePath(png);
    // The kind is Image already, so backgroundTypeChanged is missing from this log.
    QCOMPARE(e.log, names({"editor.updateBackground", "requestRefreshFrame", "backgroundImagePathChanged"}));
    QCOMPARE(filesUnder(assets), QStringList({QStringLiteral("custom_background.JPG"),
                                              QStringLiteral("custom_background.png")}));
    QCOMPARE(e.project->background.backgroundImagePath, pngCopy);

    // The project's own copy handed back (as an undo does) stays intact and becomes the background.
    const QByteArray own = fileBytes(jpegCopy);
    e.log.clear();
    // Source and destination are the same file here. Removing the old copy before copying would
    // destroy the picture, hence the comparison with the bytes read beforehand.
    e.meta.setBackgroundImagePath(jpegCopy);
    QCOMPARE(fileBytes(jpegCopy), own);
    QCOMPARE(e.project->background.backgroundImagePath, jpegCopy);
    QCOMPARE(e.log, names({"editor.updateBackground", "requestRefreshFrame", "backgroundImagePathChanged"}));

    // A new picture with the suffix of an earlier copy replaces that copy.
    const QString second = writePicture(dir.filePath(QStringLiteral("second.png")), Qt::blue);
    // The copy's name depends on the suffix alone, so second.png lands on custom_background.png.
    // The bytes change and the number of files stays 2.
    e.meta.setBackgroundImagePath(second);
    QCOMPARE(fileBytes(pngCopy), fileBytes(second));
    QCOMPARE(filesUnder(assets).size(), 2);

    // The same picture chosen again after a wallpaper: its copy is the background again.
    const QString twelve = md5(wallpaperUrl(QStringLiteral("12.jpg")));
    QVERIFY(e.meta.backgroundListModel()->setSelectedById(twelve));
    // Choosing a wallpaper writes the record but does not set the kind, so the kind is set
    // separately, as the panel does.
    e.meta.setBackgroundType(EditMetadata::Wallpaper);
    QCOMPARE(e.project->background.type, 1);
    e.log.clear();
    // This path was also the last one set, so backgroundImagePathChanged is not expected. The
    // record and the kind must still return to the picture; stopping at an equal path would leave
    // the wallpaper in place.
    e.meta.setBackgroundImagePath(second);
    QCOMPARE(recordText(e.project->background), QStringLiteral("{3, '', '%1', #1E1E1E, 1}").arg(pngCopy));
    QCOMPARE(e.meta.backgroundType(), EditMetadata::Image);
    QCOMPARE(e.log, names({"backgroundTypeChanged", "editor.updateBackground", "requestRefreshFrame"}));
    QCOMPARE(fileBytes(pngCopy), fileBytes(second));
}

// The first three rows put an obstacle in the way of a valid session id; the last three have an id
// that is not a plain folder name.
void TestLookCatalogues::customBackgroundRefused_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("obstacle"); // "missing", "folder", "read-only"
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing picture") << "edit_session" << "missing" << "自定义背景图片不存在:";
    // The obstacle is a folder with the very name the copy would get.
    QTest::newRow("copy is a folder") << "edit_session" << "folder" << "复制自定义背景图片失败:";
    QTest::newRow("read-only assets") << "edit_session" << "read-only" << "复制自定义背景图片失败:";
    // From the assets folder this leads to "deep/outside" in the sandbox, still below the folder
    // whose files are listed, so a stray copy would be found.
    QTest::newRow("session id climbs out") << "../../outside" << "" << "复制自定义背景图片失败:";
    QTest::newRow("session id with a slash") << "a/b" << "" << "复制自定义背景图片失败:";
    // This would name the project folder itself, which exists and can be written, so a missing
    // folder cannot be what stops the copy.
    QTest::newRow("session id ..") << ".." << "" << "复制自定义背景图片失败:";
}

// Every refusal keeps the record and emits nothing; nothing is written outside the assets folder.
void TestLookCatalogues::customBackgroundRefused()
{
    QFETCH(QString, sessionId);
    QFETCH(QString, obstacle);
    QFETCH(QString, warning);
    // Permission bits do not stop root, so the copy would succeed and the row would prove nothing.
    if (obstacle == QLatin1String("read-only") && geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    // The project lies two levels down, which gives a climbing session id room to land inside the
    // listed tree.
    const QString root = dir.filePath(QStringLiteral("sandbox"));
    const QString projectFolder = root + QStringLiteral("/deep/project");
    const QString assets = projectFolder + QStringLiteral("/assets/edit_session");
    QVERIFY(QDir().mkpath(assets));
    // The first part of the id "a/b" exists as a folder.
    QVERIFY(QDir().mkpath(projectFolder + QStringLiteral("/assets/a")));
    // Kept outside the sandbox, so the listing of the sandbox holds nothing but what the project
    // and the copying put there.
    const QString picture = writePicture(dir.filePath(QStringLiteral("picked.png")), Qt::red);
    auto project = makeProject(QSize(1920, 1080), true, projectFolder);
    project->sessionId = sessionId;
    project->background.type = 2;
    project->background.backgroundColor = QStringLiteral("#0655D6");
    const QString before = recordText(project->background);
    if (obstacle == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(assets + QStringLiteral("/custom_background.png")));
    // Reading and entering stay allowed, so the folder can still be listed; only creating a file
    // in it fails.
    if (obstacle == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(assets, QFile::ReadOwner | QFile::ExeOwner));
    // Taken after the obstacle is in place, so that only the call under test can make a
    // difference.
    const QStringList filesBefore = filesUnder(root);
    BoundEditing e(project);

    const QString path = obstacle == QLatin1String("missing") ? dir.filePath(QStringLiteral("gone.png")) : picture;
    // The expression is not anchored, so details after the text may vary; escape() makes the text
    // itself literal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    e.meta.setBackgroundImagePath(path);
    QCOMPARE(recordText(project->background), before);
    QCOMPARE(e.log, QStringList());
    QCOMPARE(e.meta.backgroundType(), EditMetadata::Color);
    // The property keeps the refused path although the record does not take it, so the two differ
    // after a refusal.
    QCOMPARE(e.meta.backgroundImagePath(), path);
    QCOMPARE(filesUnder(root), filesBefore);
    QCOMPARE(filesUnder(dir.path()).size(), filesBefore.size() + 1); // the picked picture only
    // Gives the write permission back, without which the temporary folder could not be emptied and
    // removed.
    QFile::setPermissions(assets, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(TestLookCatalogues)
#include "tst_look_catalogues.moc"
