// The theme kit without a screen: the line syntax of theme files, the order in which a value is
// looked up, and the theme manager's sets (finding them, putting one in force).
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include "TThemeManager.h"
#include "ThemeFile.h"

// Declared by hand because no header offers it; the test takes its address and never calls it.
extern void qml_register_types_VelRecorderUtilsUI();

// Goes from the inside out: ThemeFile::parse() on literal text, then find() with its order of
// sections, then the manager, driven through a T2DWorld created from QML. Each of the manager
// tests has an engine of its own and asks forEngine() for the manager belonging to it, so a set in
// force in one test does not reach the next.
class TestThemeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Links the component library in for the shipped sets in its resources.
        volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
        // The variable is volatile so that the compiler cannot drop the otherwise unused
        // reference, which is what makes the linker keep the library.
        Q_UNUSED(registration);
    }

    // Line numbers start at 1. A row without problem lines also demands that nothing is reported,
    // so the accepted oddities must pass silently.
    void lineSyntax_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "-" for none
        QTest::addColumn<QList<int>>("problemLines");

        const QList<int> none;
        QTest::newRow("comment after a value") << QByteArray("[A]\nk = v ; note") << "A" << "k" << "v" << none;
        QTest::newRow("comment line") << QByteArray(";[B]\n[A]\nk=1") << "B" << "k" << "-" << none;
        QTest::newRow("hash is no comment") << QByteArray("[A]\ncolor=#FF5E57") << "A" << "color" << "#FF5E57" << none;
        // The last = divides the line, so "a=b=c" gives key "a=b" and value "c"; a value can
        // therefore contain no = itself.
        QTest::newRow("key before the last =") << QByteArray("[A]\na=b=c") << "A" << "a=b" << "c" << none;
        QTest::newRow("white space trimmed") << QByteArray("[A]\n \t key  =  two words \t") << "A" << "key"
                                             << "two words" << none;
        QTest::newRow("later key replaces") << QByteArray("[A]\nk=1\nk=2") << "A" << "k" << "2" << none;
        // The second [A] starts afresh instead of merging: k from the first is gone and only j=2
        // remains.
        QTest::newRow("repeated section replaces the first")
            << QByteArray("[A]\nk=1\nj=1\n[A]\nj=2") << "A" << "k" << "-" << none;
        QTest::newRow("repeated section keeps its own keys")
            << QByteArray("[A]\nk=1\nj=1\n[A]\nj=2") << "A" << "j" << "2" << none;
        QTest::newRow("names are case-sensitive") << QByteArray("[A]\nKey=1") << "A" << "key" << "-" << none;
        QTest::newRow("section names are case-sensitive") << QByteArray("[A]\nk=1") << "a" << "k" << "-" << none;
        QTest::newRow("name up to the first ]") << QByteArray("[A]x]\nk=1") << "A" << "k" << "1" << none;
        // If the mark stayed in the text, the first line would not begin with ; and would be
        // reported as a problem.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF; comment\n[A]\nk=1") << "A" << "k" << "1" << none;
        QTest::newRow("UTF-8 value") << QByteArray("[A]\nk=Grüße") << "A" << "k" << QStringLiteral("Grüße") << none;
        QTest::newRow("CRLF line ends") << QByteArray("[A]\r\nk=1\r\n") << "A" << "k" << "1" << none;
        // An empty value is a value: the key exists, unlike in the rows marked "-".
        QTest::newRow("empty value") << QByteArray("[A]\nk=") << "A" << "k" << "" << none;
        QTest::newRow("blank lines") << QByteArray("\n\n[A]\n   \nk=1\n") << "A" << "k" << "1" << none;
        // Lines the parser cannot use are reported and skipped; the rest of the file still counts.
        QTest::newRow("key line before any header") << QByteArray("k=0\n[A]\nk=1") << "A" << "k" << "1" << QList<int>{1};
        QTest::newRow("line without = or header") << QByteArray("[A]\njunk\nk=1") << "A" << "k" << "1" << QList<int>{2};
        QTest::newRow("key line without key") << QByteArray("[A]\n = 1\nk=2") << "A" << "k" << "2" << QList<int>{2};
        QTest::newRow("not UTF-8") << QByteArray("[A]\nk=\xff\xfe\nj=1") << "A" << "k" << "-" << QList<int>{2};
        // An indented header is no header: its keys must not land in the section above.
        QTest::newRow("indented header")
            << QByteArray("[A]\nk=1\n  [B]\nk=2\n[C]\nm=3") << "A" << "k" << "1" << QList<int>{3};
        QTest::newRow("keys under a bad header carry nothing")
            << QByteArray("[A]\nk=1\n  [B]\nk=2") << "B" << "k" << "-" << QList<int>{3};
    }

    void lineSyntax()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QList<int>, problemLines);

        const ThemeFile file = ThemeFile::parse(content);
        const ThemeFile::Section *found = file.section(section);
        // Either the section or just the key may be missing; to the caller both mean no value.
        if (value == u"-") {
            QVERIFY(!found || !found->contains(key));
        } else {
            QVERIFY2(found, qPrintable(file.sectionNames().join(u',')));
            // Without the marker, a missing key would come back as an empty string and pass for an
            // empty value.
            QCOMPARE(found->value(key, QStringLiteral("<missing>")), value);
        }
        QList<int> lines;
        for (const ThemeFile::Problem &problem : file.problems())
            lines.append(problem.line);
        QCOMPARE(lines, problemLines);
    }

    // A header alone makes no section: A holds only a comment and C is opened twice without a key,
    // so B is the only name left.
    void emptySectionsDoNotExist()
    {
        const ThemeFile file = ThemeFile::parse("[A]\n; nothing\n[B]\nk=1\n[C]\n[C]");
        QCOMPARE(file.sectionNames(), QStringList{QStringLiteral("B")});
        QVERIFY(ThemeFile::parse("; only comments\n[A]").isEmpty());
    }

    // The order is group with state, state alone, group alone, GENERAL. For group g in state hover
    // these are [g:hover], [:hover], [g] and [GENERAL].
    void lookupOrder_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from"); // the section that gives the value, "-" for none

        // Every key's value names its section; sections hold different subsets of the keys.
        QTest::newRow("group and state first") << "g" << "hover" << "k" << "g:hover";
        QTest::newRow("then every group in the state") << "g" << "hover" << "j" << ":hover";
        QTest::newRow("then the group") << "g" << "hover" << "m" << "g";
        QTest::newRow("then GENERAL") << "g" << "hover" << "n" << "GENERAL";
        QTest::newRow("no key anywhere") << "g" << "hover" << "x" << "-";
        QTest::newRow("group serves states without a section") << "g" << "press" << "k" << "g";
        QTest::newRow("normal is a state like any other") << "g" << "normal" << "k" << "g:normal";
        QTest::newRow("unknown group, state section") << "other" << "hover" << "k" << ":hover";
        QTest::newRow("unknown group and state") << "other" << "disable" << "k" << "GENERAL";
        QTest::newRow("empty group, state section") << "" << "hover" << "k" << ":hover";
        QTest::newRow("empty group, nothing for the state") << "" << "hover" << "m" << "GENERAL";
        QTest::newRow("empty group skips the empty-named section") << "" << "press" << "k" << "GENERAL";
    }

    // The value found tells which section it came from. Two sections are there as traps: [hover]
    // without a colon is a group of that name, so m must come from [g], and [] must not serve an
    // empty group.
    void lookupOrder()
    {
        QFETCH(QString, group);
        QFETCH(QString, state);
        QFETCH(QString, key);
        QFETCH(QString, from);

        // Static, so the text is parsed once and shared by the data rows.
        static const ThemeFile file = ThemeFile::parse(
            "[g:hover]\nk=g:hover\n"
            "[g:normal]\nk=g:normal\n"
            "[:hover]\nk=:hover\nj=:hover\n"
            "[g]\nk=g\nj=g\nm=g\n"
            "[hover]\nm=hover\n"
            "[]\nk=empty\n"
            "[GENERAL]\nk=GENERAL\nj=GENERAL\nm=GENERAL\nn=GENERAL\n");
        const QString *value = file.find(group, state, key);
        if (from == u"-")
            QVERIFY(!value);
        else
            QCOMPARE(value ? *value : QStringLiteral("<none>"), from);
    }

    // The start-up set is in force whichever of the two settings comes first, at creation or later.
    void startupSetInEitherOrder_data()
    {
        QTest::addColumn<int>("order"); // 0 both at creation, 1 paths first, 2 the set first

        QTest::newRow("both at creation") << 0;
        QTest::newRow("paths later, then the set") << 1;
        QTest::newRow("the set later, then paths") << 2;
    }

    // With only one of the two settings there is no valid set; the second completes it. The order
    // must make no difference to the result or to the number of announcements.
    void startupSetInEitherOrder()
    {
        QFETCH(int, order);

        QQmlEngine engine;
        TThemeManager *manager = TThemeManager::forEngine(&engine);
        // Attached before the world exists, because with order 0 the set comes into force during
        // creation.
        QSignalSpy themeChanges(manager, &TThemeManager::appThemeChanged);
        QScopedPointer<QObject> world(create(engine, order == 0 ? kWorld : "import Toou2D\nT2DWorld {}"));
        QVERIFY(world);
        const QStringList paths{QStringLiteral("qrc:/VelRecorderUtilsUI/themes/")};
        if (order == 1) {
            world->setProperty("appThemePaths", paths);
            QVERIFY(manager->appThemeInvalid());
            world->setProperty("appStartupTheme", QStringLiteral("Light"));
        } else if (order == 2) {
            world->setProperty("appStartupTheme", QStringLiteral("Light"));
            QVERIFY(manager->appThemeInvalid());
            world->setProperty("appThemePaths", paths);
        }
        QCOMPARE(manager->appTheme(), QStringLiteral("Light"));
        QVERIFY(!manager->appThemeInvalid());
        // One change in each order: the step with half the settings must not announce a theme.
        QCOMPARE(themeChanges.count(), 1);
        QVERIFY(manager->classFile(QStringLiteral("CRectangle")));
    }

    // Reads the sets from the library's resources. The final comparison includes the order, Dark
    // before Light.
    void shippedSets()
    {
        QQmlEngine engine;
        QScopedPointer<QObject> world(create(engine, kWorld));
        QVERIFY(world);
        const QVariantList list = TThemeManager::forEngine(&engine)->themeList();
        QCOMPARE(list.size(), 2);
        QStringList names;
        for (const QVariant &entry : list) {
            const QVariantMap record = entry.toMap();
            names << record.value(QStringLiteral("name")).toString();
            QCOMPARE(record.value(QStringLiteral("version")).toString(), QStringLiteral("1.0"));
            QVERIFY(record.value(QStringLiteral("about")).toString().startsWith(names.last() + u','));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Dark"), QStringLiteral("Light")}));
    }

    // Walks one manager through four requests, with both counters running on. The spies are
    // attached after creation, so the start-up set is not counted.
    void puttingSetsInForce()
    {
        QQmlEngine engine;
        QScopedPointer<QObject> world(create(engine, kWorld));
        QVERIFY(world);
        TThemeManager *manager = TThemeManager::forEngine(&engine);
        QSignalSpy changed(manager, &TThemeManager::appThemeChanged);
        QSignalSpy invalid(manager, &TThemeManager::appThemeInvalidChanged);

        manager->setAppTheme(QStringLiteral("Light")); // already in force
        QCOMPARE(changed.count(), 0);
        QCOMPARE(invalid.count(), 0);

        // The invalid signal goes out although the theme in force stays Light, so whoever asked
        // learns that the request failed.
        manager->setAppTheme(QStringLiteral("Nowhere")); // unknown: unchanged, still announced
        QCOMPARE(manager->appTheme(), QStringLiteral("Light"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(invalid.count(), 1);

        manager->setAppTheme(QStringLiteral("Dark"));
        QCOMPARE(manager->appTheme(), QStringLiteral("Dark"));
        QCOMPARE(changed.count(), 1);
        // Counted from the start: one for the unknown name, one for this switch.
        QCOMPARE(invalid.count(), 2);
        const QString *close = manager->classFile(QStringLiteral("CRectangle"))
                                   ->find(QStringLiteral("system_close_btn_bg"), QStringLiteral("hover"),
                                          QStringLiteral("border.color"));
        QVERIFY(close);
        QCOMPARE(*close, QStringLiteral("#1F000000"));

        // An empty name takes the set out of force: the theme counts as invalid and there are no
        // class files any more.
        manager->setAppTheme(QString());
        QVERIFY(manager->appThemeInvalid());
        QVERIFY(!manager->classFile(QStringLiteral("CRectangle")));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(invalid.count(), 3);
    }

    // The start-up name is given first and waits: paths without a set leave the list empty, and as
    // soon as a path offers Probe it comes into force.
    void rootsThatGiveNoSet()
    {
        QQmlEngine engine;
        QScopedPointer<QObject> world(create(engine, "import Toou2D\nT2DWorld { appStartupTheme: \"Probe\" }"));
        QVERIFY(world);
        TThemeManager *manager = TThemeManager::forEngine(&engine);

        // The expected message must be registered before the line that causes it; QtTest fails the
        // test if it does not come.
        QTest::ignoreMessage(QtDebugMsg, "Warning: not directory. /no/such/folder");
        world->setProperty("appThemePaths", QStringList{QStringLiteral("/no/such/folder")});
        QVERIFY(manager->themeList().isEmpty());

        // NoConfig has no recognised CONFIG key; Probe names a class file that does not exist.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read theme file .*Missing.ini"));
        world->setProperty("appThemePaths", QStringList{QStringLiteral(VELREC_WIDGET_FIXTURES "/themes")});
        QCOMPARE(manager->themeList().size(), 1);
        QCOMPARE(manager->appTheme(), QStringLiteral("Probe"));
        // A class file that cannot be read costs only that class; the others of the set are still
        // there.
        QVERIFY(manager->classFile(QStringLiteral("CRectangle")));
        QVERIFY(!manager->classFile(QStringLiteral("Missing")));
        // The logo is delivered as a complete URL inside the set's own folder.
        QCOMPARE(manager->themeList().constFirst().toMap().value(QStringLiteral("logo")).toString(),
                 QUrl::fromLocalFile(QStringLiteral(VELREC_WIDGET_FIXTURES "/themes/Probe/logo.png")).toString());
    }

    // Keys of nested binders carry their childName, and a grandchild's its parent's too; a
    // binder without class finds nothing and says so.
    void nestedBindersAndMissingClass()
    {
        // Only the outermost binder calls initialize(), yet the nested ones get their values too,
        // so the call has to pass down through them.
        QQmlEngine engine;
        QScopedPointer<QObject> root(create(engine, R"(
import QtQuick
import Toou2D
Item {
    property alias outer: outer
    property alias inner: inner
    property alias classless: classless
    T2DWorld { appThemePaths: [")" VELREC_WIDGET_FIXTURES R"(/themes"]; appStartupTheme: "Probe" }
    TThemeBinder {
        className: "CRectangle"
        groupName: "nested"
        TThemeBinder {
            id: outer
            childName: "outer"
            property int width: 1
            TThemeBinder {
                id: inner
                childName: "inner"
                property color color: "red"
            }
        }
        Component.onCompleted: initialize()
    }
    TThemeBinder {
        id: classless
        property color color: "red"
    }
}
)"));
        QVERIFY(root);
        QObject *outer = root->property("outer").value<QObject *>();
        QObject *inner = root->property("inner").value<QObject *>();
        // The QML starts with 1 and "red", so these other values can only have come from the
        // theme.
        QCOMPARE(outer->property("width").toInt(), 7);
        QCOMPARE(inner->property("color").value<QColor>(), QColor(QStringLiteral("#0A0B0C")));
        // The inner binder sets no class itself; it takes it over from the outermost one.
        QCOMPARE(inner->property("className").toString(), QStringLiteral("CRectangle"));

        QObject *classless = root->property("classless").value<QObject *>();
        // The message ends with the name of the property for which no value could be looked up.
        QTest::ignoreMessage(QtDebugMsg, "Warning:Binder className cannot be null. color");
        // Nothing in the QML initializes this binder, so the warning can be expected right before
        // the call.
        QMetaObject::invokeMethod(classless, "initialize");
        QCOMPARE(classless->property("color").value<QColor>(), QColor(Qt::red));
    }

    void problemsAreLoggedWithFileAndLine()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("bad.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[A]\nk=1\nnonsense\n");
        // Closing writes out buffered data; load() opens the file by its path and must find the
        // whole content.
        file.close();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[Toou2D] %1:3: neither a section header nor a "
                                                                    "key line, line skipped")
                                                         .arg(path)));
        const auto parsed = ThemeFile::load(path);
        QVERIFY(parsed);
        QCOMPARE(parsed->section(QStringLiteral("A"))->value(QStringLiteral("k")), QStringLiteral("1"));
    }

private:
    // A world with both settings, for the tests that begin with the Light set in force.
    static constexpr const char *kWorld = "import Toou2D\nT2DWorld {\n"
                                          "    appThemePaths: [\"qrc:/VelRecorderUtilsUI/themes/\"]\n"
                                          "    appStartupTheme: \"Light\"\n}\n";

    // Creates an object from QML text. The caller owns it and must release it before the engine,
    // which the tests get by declaring the engine first. On an error the result is null and the
    // QML messages are logged.
    static QObject *create(QQmlEngine &engine, const QByteArray &qml)
    {
        // The import path belongs to one engine, so it is added here for each, before setData()
        // needs the imports.
        engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
        QQmlComponent component(&engine);
        // The URL names no real file; it is the base for relative addresses and the name shown in
        // error messages.
        component.setData(qml, QUrl(QStringLiteral("file:///test/world.qml")));
        QObject *object = component.create();
        if (!object)
            qWarning() << component.errorString();
        return object;
    }
};

// Creates an application object with GUI support where the transcriber tests do without, as QML
// items are created here.
QTEST_MAIN(TestThemeFiles)

#include "tst_theme_files.moc"
