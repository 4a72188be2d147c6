// Zip extraction of downloaded archives with crafted archives made at test time: good entries
// land inside the target folder, absolute and escaping entries and links leading out are refused.
#include "DownloadFile.h"

#include <QtTest>

class TestZipExtract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extract_data();
    void extract();

private:
    QTemporaryDir m_dir;
};

void TestZipExtract::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // execute() returns a negative value if the program cannot start or crashes, so comparing with
    // 0 catches a missing interpreter as well as a failing script.
    QCOMPARE(QProcess::execute(QStringLiteral("python3"), {QStringLiteral(MAKE_TEST_ZIPS), m_dir.path()}), 0);
}

void TestZipExtract::extract_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("inside");  // file: content, below the target folder
    QTest::addColumn<QStringList>("outside"); // must not exist, below the test folder

    // Reading a/link gives the content of a/b.txt, so links that stay inside the target still
    // work.
    QTest::newRow("good") << "good.zip" << true << QStringList{"a/b.txt:inner", "c.txt:top", "a/link:inner"} << QStringList();
    QTest::newRow("suffix in mixed case") << "Mixed.ZiP" << true << QStringList{"m.txt:mixed"} << QStringList();
    QTest::newRow("other suffix") << "good.tar" << false << QStringList() << QStringList();
    // An entry before the refused one stays on disk although the result is false. The target is
    // out/dotdot.zip, so one step up lands in out/.
    QTest::newRow("dot-dot entry") << "dotdot.zip" << false << QStringList{"ok.txt:ok"} << QStringList{"out/escape.txt"};
    QTest::newRow("absolute entry") << "absolute.zip" << false << QStringList{"ok.txt:ok"} << QStringList{"absolute.txt"};
    QTest::newRow("link leading out") << "link-out.zip" << false << QStringList{"ok.txt:ok"} << QStringList{"through.txt"};
    QTest::newRow("absolute link") << "link-absolute.zip" << false << QStringList() << QStringList{"through.txt"};
}

void TestZipExtract::extract()
{
    QFETCH(QString, archive);
    QFETCH(bool, result);
    QFETCH(QStringList, inside);
    QFETCH(QStringList, outside);

    // Each archive gets its own target folder, so files of one row cannot satisfy another.
    const QString target = m_dir.filePath(QStringLiteral("out/") + archive);
    QCOMPARE(DownloadFile::extractZip(m_dir.filePath(archive), target), result);
    for (const QString &expected : inside) {
        const QString name = expected.section(QLatin1Char(':'), 0, 0);
        QFile file(target + QLatin1Char('/') + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        // The text is split at the first colon: "a/b.txt:inner" gives the name a/b.txt and the
        // content inner. Later colons would remain in the content.
        QCOMPARE(QString::fromUtf8(file.readAll()), expected.section(QLatin1Char(':'), 1));
    }
    for (const QString &name : outside)
        QVERIFY2(!QFileInfo::exists(m_dir.filePath(name)), qPrintable(name));
    // An extracted link named up may remain only if it dangles. isSymLink() looks at the link
    // itself, while exists() follows it.
    const QFileInfo link(target + QStringLiteral("/up"));
    if (link.isSymLink())
        QVERIFY(!link.symLinkTarget().isEmpty() && !link.exists());
}

QTEST_GUILESS_MAIN(TestZipExtract)
#include "tst_zip_extract.moc"
