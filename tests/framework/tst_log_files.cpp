// Log lines: exact format, warnings in their own file, whole lines from many threads, and a
// folder private to the user.
#include "LogFiles.h"

#include <QtTest>

#include <sys/stat.h>
#include <thread>

// formatLine() is checked alone with a fixed time. The other cases install the real message
// handler for a short while and read the files it wrote.
class TestLogFiles : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat_data();
    void lineFormat();
    void filesPerType();
    void threadsWriteWholeLines();

private:
    static QStringList readLines(const QString &path);
};

// Splits at CR LF only. Lines ending in a bare LF would stay joined and upset the counts in the
// callers. The empty piece after the last line end is dropped, and an unreadable file gives no
// lines.
QStringList TestLogFiles::readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TestLogFiles::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("debug") << int(QtDebugMsg) << "x" << " 09:05:07  x";
    QTest::newRow("warning") << int(QtWarningMsg) << "x" << "Warning: 09:05:07  x";
    QTest::newRow("critical") << int(QtCriticalMsg) << "x" << "Critical: 09:05:07  x";
    QTest::newRow("fatal") << int(QtFatalMsg) << "x" << "Fatal   : 09:05:07  x";
    QTest::newRow("info") << int(QtInfoMsg) << "x" << "Info   : 09:05:07  x";
    // The message must not be used as a pattern for later arguments, or its own %1 would be
    // replaced.
    QTest::newRow("placeholder kept") << int(QtDebugMsg) << "%1 and %2" << " 09:05:07  %1 and %2";
    QTest::newRow("chinese") << int(QtDebugMsg) << "[Record] 开始录制" << " 09:05:07  [Record] 开始录制";
    // 42 is no Qt message type, and such a message gives an empty line.
    QTest::newRow("unknown type") << 42 << "x" << QString();
}

void TestLogFiles::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(LogFiles::formatLine(QtMsgType(type), QTime(9, 5, 7), message), line);
}

void TestLogFiles::filesPerType()
{
    QCOMPARE(LogFiles::logFilePath(QtDebugMsg, QDate(2024, 3, 1)),
             LogFiles::logFolder() + QStringLiteral("/2024-03-01.txt"));
    QCOMPARE(LogFiles::logFilePath(QtWarningMsg, QDate(2024, 3, 1)),
             LogFiles::logFolder() + QStringLiteral("/2024-03-01_warning.txt"));
    QVERIFY(LogFiles::logFolder().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));

    // The handler is in place for these three messages only and goes back before the first check.
    // A failed check leaves the function at once and would otherwise keep it installed.
    QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    qDebug() << "first line";
    qWarning() << "careful";
    qInfo() << "note";
    qInstallMessageHandler(previous);

    const QDate today = QDate::currentDate();
    const QStringList main = readLines(LogFiles::logFilePath(QtDebugMsg, today));
    const QStringList warnings = readLines(LogFiles::logFilePath(QtWarningMsg, today));
    // Debug and info share the main file, while the warning must not appear there. The exact
    // counts need files that held no lines for today before.
    QCOMPARE(main.size(), 2);
    QVERIFY(QRegularExpression(QStringLiteral("^ \\d\\d:\\d\\d:\\d\\d  first line$")).match(main[0]).hasMatch());
    QVERIFY(main[1].startsWith(QStringLiteral("Info   : ")) && main[1].endsWith(QStringLiteral("  note")));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].startsWith(QStringLiteral("Warning: ")) && warnings[0].endsWith(QStringLiteral("  careful")));

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(LogFiles::logFolder()).constData(), &info), 0);
    // The mask keeps just the permission bits. 0700 gives the owner full access and everyone else
    // none.
    QCOMPARE(int(info.st_mode & 0777), 0700);
}

void TestLogFiles::threadsWriteWholeLines()
{
    const QString path = LogFiles::logFilePath(QtCriticalMsg, QDate::currentDate());
    QFile::remove(path);
    QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread repeats its own letter, so thread 2 writes 300 times "c". Mixed output
            // then shows up as a broken run of letters.
            const QString payload(300, QLatin1Char('a' + t));
            for (int i = 0; i < kLines; ++i)
                qCritical().noquote() << QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(payload);
        });
    }
    // The threads log through the handler, so all must have ended before it is replaced.
    for (auto &thread : threads)
        thread.join();
    qInstallMessageHandler(previous);

    const QStringList lines = readLines(path);
    QCOMPARE(lines.size(), kThreads * kLines);
    // One captured letter and 299 repeats of it make up the 300 of the payload. The anchors refuse
    // anything before or after it.
    const QRegularExpression whole(QStringLiteral("^Critical: \\d\\d:\\d\\d:\\d\\d  thread (\\d) line \\d+ ([a-h])\\2{299}$"));
    for (const QString &line : lines) {
        const auto match = whole.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line.left(80)));
        // Ties the payload to its thread: "c" minus "a" is 2, so the line must name thread 2.
        QCOMPARE(match.captured(2).at(0).unicode() - 'a', match.captured(1).toInt());
    }
}

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_log_files.moc"
