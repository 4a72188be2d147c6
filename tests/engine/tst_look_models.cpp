// The look galleries: one selected row, the selection walk's signals, the colour update, and
// the click-effect kinds as QML sees them.
#include "devices/BackgroundColorListModel.h"
#include "devices/BackgroundListModel.h"
#include "devices/ClickEffectListModel.h"
#include "devices/CursorListModel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Comes back without an owner; the test hands it to a model, or deletes it when the model turns it
// down.
CursorInfo *cursor(const QString &id, bool selected = false)
{
    auto *info = new CursorInfo;
    info->setId(id);
    info->setIsSelected(selected);
    return info;
}

BackgroundColorInfo *colour(const QString &id, const QString &value, bool selected = false)
{
    auto *info = new BackgroundColorInfo;
    info->setId(id);
    info->setColor(value);
    info->setIsSelected(selected);
    return info;
}

// Takes the first argument of each emission, so one comparison checks both how often the signal
// came and with what. A list holding one empty string means one report of "no selection"; an empty
// list means no report.
QStringList selectionOf(const QSignalSpy &spy)
{
    QStringList ids;
    for (const QList<QVariant> &arguments : spy)
        ids << arguments.at(0).toString();
    return ids;
}
} // namespace

class TestLookModels : public QObject
{
    Q_OBJECT

private slots:
    void selectByIdWalk();
    void selectionOnAnEmptyModel();
    void coloursAndCursors();
    void clickEffectWalk();
    void clickEffectInQml();
};

void TestLookModels::selectByIdWalk()
{
    CursorListModel model;
    // Checks the model's signals and indexes during the whole test and reports breaches as test
    // failures. Declared after the model, so it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    CursorInfo *a = cursor(QStringLiteral("a"));
    CursorInfo *b = cursor(QStringLiteral("b"), true);
    model.addCursor(a);
    model.addCursor(b);
    model.addCursor(cursor(QStringLiteral("c")));
    // A QPointer becomes null when its object is deleted. That it is still set below shows that
    // the model refused the repeated id without deleting the object, which therefore stays with
    // the caller.
    QPointer<CursorInfo> repeated = cursor(QStringLiteral("a"));
    model.addCursor(repeated);
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(repeated);
    delete repeated;

    // The spies start after the rows are added, so their counts cover the selection calls alone.
    QSignalSpy selection(&model, &CursorListModel::selectionChanged);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy bFlag(b, &CursorInfo::isSelectedChanged);

    // The selected id again: cleared and set, both announced; selectionChanged once.
    QVERIFY(model.setSelectedById(QStringLiteral("b")));
    QCOMPARE(selectionOf(selection), QStringList {"b"});
    // The flag goes from true to false and back to true, hence two changes although the end state
    // is the same.
    QCOMPARE(bFlag.count(), 2);
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.at(0).at(2).value<QList<int>>(), QList<int> {CursorListModel::IsSelect});

    selection.clear();
    rows.clear();
    QVERIFY(model.setSelectedById(QStringLiteral("a")));
    QVERIFY(a->isSelected() && !b->isSelected());
    QCOMPARE(model.getSelectedCursorId(), QStringLiteral("a"));
    // One change for b losing the selection and one for a gaining it; row c was not selected and
    // stays silent.
    QCOMPARE(rows.count(), 2);

    // An id no row has: the selected row is cleared and the empty id reported.
    selection.clear();
    rows.clear();
    QVERIFY(!model.setSelectedById(QStringLiteral("zzz")));
    QCOMPARE(selectionOf(selection), QStringList {QString()});
    // Only b's or a's row, whichever was selected, has something to announce: here it is a, and no
    // row is set after it.
    QCOMPARE(rows.count(), 1);
    QCOMPARE(model.getSelectedCursorId(), QString());

    // Nothing selected: clearSelection only reports.
    selection.clear();
    rows.clear();
    model.clearSelection();
    QCOMPARE(selectionOf(selection), QStringList {QString()});
    QCOMPARE(rows.count(), 0);
}

// With no rows the three models must still report once, with an empty id, so that listeners learn
// that nothing is selected.
void TestLookModels::selectionOnAnEmptyModel()
{
    BackgroundListModel backgrounds;
    BackgroundColorListModel colours;
    CursorListModel cursors;
    QSignalSpy b(&backgrounds, &BackgroundListModel::selectionChanged);
    QSignalSpy c(&colours, &BackgroundColorListModel::selectionChanged);
    QSignalSpy u(&cursors, &CursorListModel::selectionChanged);
    QVERIFY(!backgrounds.setSelectedById(QStringLiteral("x")));
    QVERIFY(!colours.setSelectedById(QStringLiteral("x")));
    QVERIFY(!cursors.setSelectedById(QStringLiteral("x")));
    QCOMPARE(selectionOf(b), QStringList {QString()});
    QCOMPARE(selectionOf(c), QStringList {QString()});
    QCOMPARE(selectionOf(u), QStringList {QString()});
}

void TestLookModels::coloursAndCursors()
{
    BackgroundColorListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    BackgroundColorInfo *red = colour(QStringLiteral("r"), QStringLiteral("#ff0000"), true);
    model.addColor(red);
    model.addColor(colour(QStringLiteral("g"), QStringLiteral("#00ff00")));
    // A null entry is ignored: three calls leave two rows.
    model.addColor(nullptr);
    QCOMPARE(model.rowCount(), 2);
    // QML delegates find the role by this name, so renaming it would break them without a compile
    // error.
    QCOMPARE(model.roleNames().value(BackgroundColorListModel::IsSelect), QByteArray("isSelect"));
    QCOMPARE(model.index(0).data(BackgroundColorListModel::Color).toString(), QStringLiteral("#ff0000"));
    // Row 5 does not exist in a model of two, so index() gives an invalid index and the data is an
    // invalid QVariant.
    QVERIFY(!model.index(5).data(BackgroundColorListModel::Color).isValid());

    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy value(red, &BackgroundColorInfo::colorChanged);
    // Setting the colour it already has still succeeds and announces the row, but the object's own
    // colorChanged stays silent because the value is the same.
    QVERIFY(model.setColorById(QStringLiteral("r"), QStringLiteral("#ff0000")));
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.at(0).at(2).value<QList<int>>(), QList<int> {BackgroundColorListModel::Color});
    QCOMPARE(value.count(), 0);
    QVERIFY(model.setColorById(QStringLiteral("r"), QStringLiteral("#880000")));
    QCOMPARE(value.count(), 1);
    // Changing the colour must leave the selection alone.
    QVERIFY(red->isSelected());
    rows.clear();
    // An unknown id returns false and touches no row.
    QVERIFY(!model.setColorById(QStringLiteral("none"), QStringLiteral("#000000")));
    QCOMPARE(rows.count(), 0);

    QVERIFY(model.setSelectedById(QStringLiteral("g")));
    QVERIFY(!red->isSelected());
}

void TestLookModels::clickEffectWalk()
{
    ClickEffectListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addEffect(ClickEffectListModel::None);
    model.addEffect(ClickEffectListModel::Circle);
    model.addEffect(ClickEffectListModel::Ripple);
    // Selected before the spies exist, so the counts below belong to the switch from Circle to
    // Ripple alone.
    QVERIFY(model.setSelectedByType(ClickEffectListModel::Circle));

    QSignalSpy selection(&model, &ClickEffectListModel::selectionChanged);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setSelectedByType(ClickEffectListModel::Ripple));
    QCOMPARE(rows.count(), 2);
    // The order matters: row 1, Circle, is cleared before row 2, Ripple, is set, so a listener
    // does not see two selected rows in between.
    QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(rows.at(1).at(0).toModelIndex().row(), 2);
    QCOMPARE(rows.at(1).at(2).value<QList<int>>(), QList<int> {ClickEffectListModel::IsSelect});
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.at(0).at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::Ripple);
    QCOMPARE(model.getSelectedType(), ClickEffectListModel::Ripple);

    selection.clear();
    // The cast makes a value that none of the three rows has. The call fails, yet the old
    // selection is cleared and None is reported.
    QVERIFY(!model.setSelectedByType(ClickEffectListModel::ClickEffectType(7)));
    QCOMPARE(selection.at(0).at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::None);
    QCOMPARE(model.getSelectedType(), ClickEffectListModel::None);
    // getSelectedType() gives None both when nothing is selected and when the None row is. Looking
    // at the flags tells these apart: here even the None row must be unselected.
    for (int row = 0; row < model.rowCount(); ++row)
        QVERIFY(!model.index(row).data(ClickEffectListModel::IsSelect).toBool());
}

void TestLookModels::clickEffectInQml()
{
    ClickEffectListModel model;
    model.addEffect(ClickEffectListModel::None);
    model.addEffect(ClickEffectListModel::Circle);
    model.addEffect(ClickEffectListModel::Ripple);
    QQmlEngine engine;
    // A context property does not pass ownership to the engine. The model is declared first and so
    // outlives the engine that refers to it.
    engine.rootContext()->setContextProperty(QStringLiteral("effects"), &model);
    QQmlComponent component(&engine);
    // The strict comparison converts nothing, so the Type role must reach QML as the same kind of
    // number as the enum. Row 2 is Ripple, the third effect added.
    component.setData("import QtQml\nimport velrecorder_core\n"
                      "QtObject {\n"
                      "  property int ripple: ClickEffectListModel.Ripple\n"
                      "  property bool rowIsRipple: effects.data(effects.index(2, 0), ClickEffectListModel.Type)\n"
                      "                             === ClickEffectListModel.Ripple\n"
                      "  property bool selected: effects.setSelectedByType(ClickEffectListModel.Circle)\n"
                      "}",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("ripple").toInt(), 2);
    QVERIFY(object->property("rowIsRipple").toBool());
    QVERIFY(object->property("selected").toBool());
    // The call made in QML must have changed this C++ model, which shows that the enum value
    // passes correctly in that direction too.
    QCOMPARE(model.getSelectedType(), ClickEffectListModel::Circle);
}

QTEST_MAIN(TestLookModels)

#include "tst_look_models.moc"
