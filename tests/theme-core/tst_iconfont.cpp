// The icon font the build makes from resources/iconfont/glyphs.txt, and the build script
// refusing tables it cannot honour.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the code points straight from the table, so the font is checked against its source. A file
// that cannot be opened gives an empty list, which the caller's check for known code points turns
// into a failure.
QList<uint> tableCodePoints()
{
    QFile file(QStringLiteral(VELREC_ICONFONT_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<uint> codePoints;
    // Four or five hexadecimal digits, a gap and the start of a name: "E606 check" yields 0xE606.
    // Lines without that shape, such as blank ones, are skipped.
    const QRegularExpression entry(QStringLiteral("^\\s*([0-9A-Fa-f]{4,5})\\s+\\S"));
    while (!file.atEnd()) {
        const auto match = entry.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            codePoints.append(match.captured(1).toUInt(nullptr, 16));
    }
    return codePoints;
}

// Passes the code point as one UTF-16 unit, so it suits values up to FFFF. No glyph index gives an
// empty path, whose bounding box has no size.
QPainterPath glyphPath(const QRawFont &font, uint codePoint)
{
    const QList<quint32> indexes = font.glyphIndexesForString(QString(QChar(char16_t(codePoint))));
    return indexes.isEmpty() ? QPainterPath() : font.pathForGlyph(indexes.first());
}

} // namespace

// The VELREC_ macros must expand to string literals, because QStringLiteral needs them at compile
// time. The bad-table test runs the build script itself; the others read the font and notice
// already built.
class TestIconFont : public QObject
{
    Q_OBJECT

private slots:
    void fontCarriesEveryCodePointOfTheTable()
    {
        const QRawFont font(QStringLiteral(VELREC_ICONFONT), 32);
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), QStringLiteral("iconfont"));

        const QList<uint> codePoints = tableCodePoints();
        // The code points the screens use, from the check mark to the tip symbol.
        for (uint used : {0xE606u, 0xE607u, 0xE617u, 0xE630u, 0xE636u, 0xE6AFu, 0xE6CAu})
            QVERIFY2(codePoints.contains(used), qPrintable(QString::number(used, 16)));
        // supportsCharacter comes first, so a missing mapping is reported as such and not as a
        // small outline.
        for (uint codePoint : codePoints) {
            QVERIFY2(font.supportsCharacter(codePoint), qPrintable(QString::number(codePoint, 16)));
            const QRectF box = glyphPath(font, codePoint).boundingRect();
            // The path is in pixels at size 32. Testing the longer side lets a flat bar pass, say
            // 20 by 2, while a blank glyph with a box of 0 fails.
            QVERIFY2(qMax(box.width(), box.height()) > 8, qPrintable(QString::number(codePoint, 16)));
        }
        // Nothing beyond the table: no letters, no ligature source names.
        QVERIFY(!font.supportsCharacter(QChar('a')));
        QVERIFY(!font.supportsCharacter(0xE5CDu)); // the source font's own "close"
    }

    void licenceNoticeLiesBesideTheFont()
    {
        QFile notice(QFileInfo(QStringLiteral(VELREC_ICONFONT)).dir().filePath(QStringLiteral("iconfont-LICENSE.txt")));
        QVERIFY(notice.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(notice.readAll());
        QVERIFY(text.contains(QStringLiteral("Material")));
        QVERIFY(text.contains(QStringLiteral("Apache License")));
        // This is a heading from the licence text itself, so merely naming the licence is not
        // enough.
        QVERIFY(text.contains(QStringLiteral("TERMS AND CONDITIONS")));
    }

    void glyphsAreTheNamedOnes()
    {
        const QRawFont font(QStringLiteral(VELREC_ICONFONT), 32);
        // Same name, same picture; different names, different pictures.
        QCOMPARE(glyphPath(font, 0xE618), glyphPath(font, 0xE621)); // play_arrow twice
        QVERIFY(glyphPath(font, 0xE606) != glyphPath(font, 0xE617));  // check, close
        // Our own drawing: the pointer arrow fills its 24-unit grid from the top left.
        const QRectF arrow = glyphPath(font, 0xE636).boundingRect();
        // Measured in pixels at font size 32, not in units of the drawing's grid.
        QVERIFY2(arrow.height() > 20 && arrow.width() > 10, qPrintable(QStringLiteral("%1x%2").arg(arrow.width()).arg(arrow.height())));
    }

    // Qt Test calls this first and then runs badTablesFailTheBuild once per row. An empty svg
    // means that no drawing is written; message is a part of the expected error output.
    void badTablesFailTheBuild_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("svg");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown name") << "E606 no_such_icon_name\n" << "" << "not a Material Icons name";
        QTest::newRow("missing drawing") << "E606 svg:absent.svg\n" << "" << "no drawing";
        // The name in the table must match the x.svg that the test writes, or this row would stop
        // at the missing drawing.
        QTest::newRow("two paths") << "E606 svg:x.svg\n"
                                   << "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L1 1Z\"/><path d=\"M2 2L3 3Z\"/></svg>"
                                   << "exactly one <path>";
        QTest::newRow("code point twice") << "E606 check\nE606 close\n" << "" << "already mapped";
        QTest::newRow("not hexadecimal") << "E60G check\n" << "" << "not a hexadecimal code point";
    }

    void badTablesFailTheBuild()
    {
        QFETCH(QString, table);
        QFETCH(QString, svg);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile tableFile(dir.filePath(QStringLiteral("glyphs.txt")));
        QVERIFY(tableFile.open(QIODevice::WriteOnly));
        tableFile.write(table.toUtf8());
        // Closing flushes the table to disk before the script reads it; the drawing's QFile does
        // so when its block ends.
        tableFile.close();
        if (!svg.isEmpty()) {
            QFile svgFile(dir.filePath(QStringLiteral("x.svg")));
            QVERIFY(svgFile.open(QIODevice::WriteOnly));
            svgFile.write(svg.toUtf8());
        }
        const QString output = dir.filePath(QStringLiteral("out/iconfont.ttf"));
        QProcess build;
        // The source font and names are the real ones, leaving the table or its drawing as the
        // only reason to fail.
        build.start(QStringLiteral(VELREC_FONT_PYTHON),
                    {QStringLiteral(VELREC_ICONFONT_SCRIPT),
                     QStringLiteral("--source"), QStringLiteral(VELREC_MATERIAL_ICONS_TTF),
                     QStringLiteral("--names"), QStringLiteral(VELREC_MATERIAL_ICONS_NAMES),
                     QStringLiteral("--table"), tableFile.fileName(),
                     QStringLiteral("--svg-dir"), dir.path(),
                     QStringLiteral("--output"), output});
        QVERIFY(build.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(build.exitStatus(), QProcess::NormalExit);
        QCOMPARE(build.exitCode(), 1);
        const QString errors = QString::fromUtf8(build.readAllStandardError());
        // Python also exits with 1 on an uncaught exception, so the message is what shows that the
        // table was refused for the expected reason.
        QVERIFY2(errors.contains(message), qPrintable(errors));
        // A refused table must leave no font behind that a later build step could pick up.
        QVERIFY(!QFile::exists(output));
    }
};

// QRawFont needs a GUI application object, which QTEST_MAIN creates and QTEST_GUILESS_MAIN would
// not.
QTEST_MAIN(TestIconFont)
#include "tst_iconfont.moc"
