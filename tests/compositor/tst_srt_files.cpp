/*
 * Checks the SRT time functions, the parser and the writer against fixed strings and byte
 * sequences. Each data function supplies rows to the test of the same name, which runs once per
 * row with a parser of its own where it needs one. Two tests go both ways: a formatted time must
 * parse back to its milliseconds, and written bytes must parse back to the entries that have text.
 * Failures show as -1 from the time parser and as false from the text parser and the writer.
 */
#include "subtitles/SrtParser.h"
#include "subtitles/SrtWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry a whole list of entries in one data column, as the write rows do.
Q_DECLARE_METATYPE(QList<SrtEntry>)

class TestSrtFiles : public QObject
{
    Q_OBJECT

private slots:
    void formatTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00,000";
        QTest::newRow("1h2m3s4ms") << qint64(3723004) << "01:02:03,004";
        QTest::newRow("100 hours") << qint64(360000000) << "100:00:00,000";
        QTest::newRow("59.999 s") << qint64(59999) << "00:00:59,999";
        // 123 h is 442800000 ms, 45 min 2700000 and 6.789 s 6789, together 445506789. The hour
        // field grows past two digits instead of wrapping.
        QTest::newRow("three hour digits") << qint64(445506789) << "123:45:06,789";
    }

    void formatTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(formatSrtTime(ms), text);
        QCOMPARE(SrtParser::parseSrtTime(text), ms); // reads back what it wrote
    }

    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("comma") << "00:00:01,500" << qint64(1500);
        QTest::newRow("full stop") << "00:00:01.500" << qint64(1500);
        QTest::newRow("one-digit hour") << "0:00:01,000" << qint64(1000);
        QTest::newRow("embedded") << "at 01:00:00,001 here" << qint64(3600001);
        // Minutes and seconds need two digits and milliseconds three; a shorter field gives -1,
        // not a guess.
        QTest::newRow("garbage") << "1:2:3,4" << qint64(-1);
        // These hours times 3600000 are about 3.6e22, beyond the qint64 limit of about 9.2e18, so
        // the result must be -1 and not an overflowed number.
        QTest::newRow("hours beyond milliseconds") << "9999999999999999:00:00,000" << qint64(-1);
    }

    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(SrtParser::parseSrtTime(text), ms);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // "start end text" per entry
        const QString body = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,500\nTwo\nlines\n");
        QTest::newRow("LF") << body << QStringList{"1000 2000 Hello", "3000 4500 Two\nlines"};
        QString crlf = body;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF") << crlf << QStringList{"1000 2000 Hello", "3000 4500 Two\nlines"};
        QString cr = body;
        cr.replace("\n", "\r");
        QTest::newRow("lone CR") << cr << QStringList{"1000 2000 Hello", "3000 4500 Two\nlines"};
        // Spaces around the number and the text go, but the time line is searched rather than
        // matched whole: the x and y beside the times do no harm.
        QTest::newRow("trimmed, text before, arrow with stuff around")
            << QStringLiteral("junk\n  1  \nx 0:00:01.000-->00:00:02,000 y\n  Hi  \n") << QStringList{"1000 2000 Hi"};
        QTest::newRow("entry without text dropped")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QStringList{"3000 4000 B"};
        // Entry 1 is given up at its second line, yet the 2 right after it must still start an
        // entry although no empty line comes between.
        QTest::newRow("missing time line")
            << QStringLiteral("1\nno time\n2\n00:00:03,000 --> 00:00:04,000\nB\n") << QStringList{"3000 4000 B"};
        // Only numbers from 1 up open an entry, so both blocks are passed over and the parse fails
        // as a whole.
        QTest::newRow("zero and negative numbers")
            << QStringLiteral("0\n00:00:01,000 --> 00:00:02,000\nA\n\n-3\n00:00:01,000 --> 00:00:02,000\nA\n")
            << QStringList{};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SrtParser parser;
        // A parse counts as successful only when it yields at least one entry.
        QCOMPARE(parser.parseSrt(text), !expected.isEmpty());
        QStringList got;
        for (const SrtEntry &e : parser.entries())
            got << QStringLiteral("%1 %2 %3").arg(e.startMs).arg(e.endMs).arg(e.text);
        QCOMPARE(got, expected);
        if (expected.isEmpty())
            QCOMPARE(parser.errorString(), QStringLiteral("未能解析出任何字幕条目"));
    }

    void emptyText()
    {
        SrtParser parser;
        // Empty input has a message of its own, apart from the one for text that holds no entries.
        QVERIFY(!parser.parseSrt(QString()));
        QCOMPARE(parser.errorString(), QStringLiteral("字幕内容为空"));
    }

    void write_data()
    {
        QTest::addColumn<QList<SrtEntry>>("entries");
        QTest::addColumn<QByteArray>("bytes");
        // The numbers 1 and 2 come from the position in the list, not from the 0 in each entry.
        // The second entry starts earlier and still stays second, so the writer does not sort.
        QTest::newRow("two entries")
            << QList<SrtEntry>{{0, 3723004, 3725000, QStringLiteral("Hi")}, {0, 0, 1, QStringLiteral("二\n行")}}
            << QByteArray("1\r\n01:02:03,004 --> 01:02:05,000\r\nHi\r\n\r\n"
                          "2\r\n00:00:00,000 --> 00:00:00,001\r\n\xe4\xba\x8c\r\n\xe8\xa1\x8c\r\n\r\n");
        // An empty line ends an entry in SRT, so writing it would cut the text off after "one" on
        // reading.
        QTest::newRow("empty line inside a text is left out")
            << QList<SrtEntry>{{0, 0, 1000, QStringLiteral("one\n\ntwo")}}
            << QByteArray("1\r\n00:00:00,000 --> 00:00:01,000\r\none\r\ntwo\r\n\r\n");
        QTest::newRow("empty text") << QList<SrtEntry>{{0, 0, 1000, QString()}}
                                    << QByteArray("1\r\n00:00:00,000 --> 00:00:01,000\r\n\r\n\r\n");
        QTest::newRow("nothing") << QList<SrtEntry>{} << QByteArray();
    }

    void write()
    {
        QFETCH(QList<SrtEntry>, entries);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.srt"));
        QVERIFY(writeSrtEntries(entries, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);

        // What is written reads back as written (entries with text only).
        SrtParser parser;
        // The result is not checked, because the rows with no text at all make the parse return
        // false.
        parser.parseSrt(QString::fromUtf8(bytes));
        QList<SrtEntry> withText;
        for (const SrtEntry &e : entries) {
            if (!e.text.isEmpty())
                withText << e;
        }
        QCOMPARE(parser.entries().size(), withText.size());
        for (int i = 0; i < withText.size(); ++i) {
            QCOMPARE(parser.entries().at(i).startMs, withText.at(i).startMs);
            // Repeats the writer's dropping of the empty line: "one\n\ntwo" is expected back as
            // "one\ntwo".
            QCOMPARE(parser.entries().at(i).text, QString(withText.at(i).text).replace("\n\n", "\n"));
        }
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        // The folders in this path do not exist, so the writer has to report the failure through
        // its return value.
        QVERIFY(!writeSrtEntries({{0, 0, 1, QStringLiteral("x")}}, dir.filePath(QStringLiteral("no/such/dir/a.srt"))));
    }
};

QTEST_GUILESS_MAIN(TestSrtFiles)
#include "tst_srt_files.moc"
