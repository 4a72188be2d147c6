/*
 * Drives the subtitle list model through its life with files on disk: loading, editing, saving
 * after each edit and looking up the text at a time. The tests write an SRT file, load it, change
 * a text through setData and then compare the file's bytes, the signals and the model's state. A
 * failed load must leave the model alone, and a failed save must keep the edit and be reported.
 * Edits in a project must stay inside its folder. The lookup tests also count binary searches, to
 * hold the model to its quick path for steady playback.
 */
#include "project/RecordMetadata.h"
#include "subtitles/SubtitleListModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One and Two touch at 2000 ms and a gap runs from 3000 to 5000 ms; the lookup rows depend on
// both. The line ends are those the model saves with, so an edited file can be compared byte for
// byte.
const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n"
                          "2\r\n00:00:02,000 --> 00:00:03,000\r\nTwo\r\n\r\n"
                          "3\r\n00:00:05,000 --> 00:00:06,000\r\nThree\r\n\r\n";

// Returns the path so that a call can stand as the argument of loadFromFile, or an empty string
// when the file cannot be opened.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// A file that cannot be opened reads as empty, so comparing with known content fails in that case
// too.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Several tests share the one folder and therefore use different file names. Those that delete a
// folder or build a project tree make their own.
class TestSubtitleListModel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void loadUnderTheModelTester()
    {
        SubtitleListModel model;
        // Attached before the load, so it watches the reset itself and turns any breach of the
        // model rules into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &SubtitleListModel::countChanged);
        QSignalSpy data(&model, &SubtitleListModel::subtitleDataChanged);
        // A byte-order mark is not part of the first line.
        QVERIFY(model.loadFromFile(writeFile(dir.filePath("three.srt"), "\xef\xbb\xbf" + kThree)));
        QCOMPARE(model.count(), 3);
        // Three new rows come as one reset, with one signal each for count and data, not one per
        // row.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(count.size(), 1);
        QCOMPARE(data.size(), 1);
        QCOMPARE(model.data(model.index(0), SubtitleListModel::EndTimeMs), QVariant(qint64(2000)));
        // QVariant compares numbers by value, so the line above would also accept an int; the type
        // is checked on its own.
        QCOMPARE(model.data(model.index(0), SubtitleListModel::EndTimeMs).typeId(), QMetaType::LongLong);
        QCOMPARE(model.data(model.index(2), SubtitleListModel::Text).toString(), QStringLiteral("Three"));
        // 260 is a role the model does not serve, and row 3 is one past the last; both must give
        // an invalid QVariant.
        QVERIFY(!model.data(model.index(0), 260).isValid());
        QVERIFY(!model.data(model.index(3), SubtitleListModel::Text).isValid());
        QCOMPARE(model.roleNames().value(SubtitleListModel::StartTimeMs), QByteArray("startTimeMs"));
        // Fixes the first role at Qt::UserRole + 1, that is 256 + 1.
        QCOMPARE(int(SubtitleListModel::StartTimeMs), 257);
        QCOMPARE(model.language(), QString());
    }

    void failedLoadKeepsTheModel()
    {
        SubtitleListModel model;
        const QString path = writeFile(dir.filePath("keep.srt"), kThree);
        QVERIFY(model.loadFromFile(path));
        // Expected warnings have to be announced before the call that prints them, and one that
        // never comes fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^无法打开字幕文件: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SubtitleListModel: 加载字幕文件失败: 无法打开"));
        QVERIFY(!model.loadFromFile(dir.filePath("absent.srt")));
        QTest::ignoreMessage(QtWarningMsg, "SubtitleListModel: 加载字幕文件失败: 未能解析出任何字幕条目");
        // This file opens but holds no entry, which is the second way for a load to fail.
        QVERIFY(!model.loadFromFile(writeFile(dir.filePath("junk.srt"), "junk\n")));
        // Both rows and path are still those of the first load, so later edits would go on being
        // saved to the right file.
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.filePath(), path);
    }

    void editRewritesTheFile()
    {
        SubtitleListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString path = writeFile(dir.filePath("edit.srt"), kThree);
        QVERIFY(model.loadFromFile(path));
        // Created after the load, so the counts below hold edits only.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy data(&model, &SubtitleListModel::subtitleDataChanged);

        // Times are read-only through setData; only the text can be edited.
        QVERIFY(!model.setData(model.index(1), QStringLiteral("x"), SubtitleListModel::StartTimeMs));
        QVERIFY(model.setData(model.index(1), QStringLiteral("Zwei\nlines"), SubtitleListModel::Text));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{SubtitleListModel::Text});
        QCOMPARE(data.size(), 1);
        // Only the text of entry 2 may differ, with its line break written as CR LF like the
        // others.
        QByteArray expected = kThree;
        expected.replace("\r\nTwo\r\n", "\r\nZwei\r\nlines\r\n");
        QCOMPARE(readFile(path), expected);

        // The same text: signals and a save all the same, no textChanged on the item.
        QSignalSpy itemText(&model.items().at(0), &SubtitleItem::textChanged);
        // With the file removed, finding it again afterwards proves that the unchanged text was
        // saved too.
        QFile::remove(path);
        QVERIFY(model.setData(model.index(0), QStringLiteral("One"), SubtitleListModel::Text));
        QCOMPARE(itemText.size(), 0);
        QCOMPARE(changed.size(), 2);
        QVERIFY(QFile::exists(path));
    }

    void failedSaveIsReportedAndTheEditKept()
    {
        QTemporaryDir folder;
        SubtitleListModel model;
        const QString path = writeFile(folder.filePath("gone.srt"), kThree);
        QVERIFY(model.loadFromFile(path));
        QVERIFY(folder.remove()); // the folder is gone: the save cannot happen
        QSignalSpy failed(&model, &SubtitleListModel::saveFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SubtitleListModel: 无法创建字幕文件:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SubtitleListModel: 自动保存字幕文件失败:"));
        // setData returns true because the edit itself worked; the failed save shows only in the
        // signal, the warnings and lastSaveSucceeded.
        QVERIFY(model.setData(model.index(0), QStringLiteral("Edited"), SubtitleListModel::Text));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!model.lastSaveSucceeded());
        QCOMPARE(model.data(model.index(0), SubtitleListModel::Text).toString(), QStringLiteral("Edited"));
    }

    // A project from elsewhere may name any SRT file: it is read, but an edit is written only
    // inside the project folder, to a copy the project then names.
    void projectEditsStayInTheProject_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("written"); // relative to the project folder; empty: nothing
        QTest::newRow("in the assets folder") << "inside" << "assets/s/sub.srt";
        QTest::newRow("absolute path outside") << "absolute" << "assets/s/out.srt";
        QTest::newRow("relative path climbing out") << "relative" << "assets/s/out.srt";
        // The link lies in the right folder but leads out of it, so checking the path's text alone
        // would not be enough.
        QTest::newRow("link in the assets folder") << "link" << "assets/s/out.srt";
        // Here the place for the copy is itself outside, so there is nowhere left to write and the
        // save must fail.
        QTest::newRow("assets folder linked outside") << "assets-link" << "";
    }

    void projectEditsStayInTheProject()
    {
        QFETCH(QString, kind);
        QFETCH(QString, written);
        QTemporaryDir root;
        const QString project = root.filePath("project");
        const QString outside = root.filePath("outside");
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(project + "/assets/s"));
        const QString sentinel = writeFile(outside + "/x.srt", kThree);
        {
            QFile file(sentinel);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Dated back a day, so that even a rewrite with the same bytes would show in the
            // modification time.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        }
        // Read back instead of reusing the time set above, since a file system may store it less
        // precisely.
        const QDateTime sentinelTime = QFileInfo(sentinel).lastModified();

        QString srtPath = sentinel;
        if (kind == "inside") {
            srtPath = writeFile(project + "/assets/s/sub.srt", kThree);
        } else if (kind == "relative") {
            // Three levels up from project/assets/s is the root folder, so relative paths are
            // resolved from the session's assets folder and not from the project folder.
            srtPath = "../../../outside/x.srt";
        } else if (kind == "link") {
            srtPath = project + "/assets/s/link.srt";
            QVERIFY(QFile::link(sentinel, srtPath));
        } else if (kind == "assets-link") {
            // The real assets folder has to go before a link can take its name. The folder s made
            // outside keeps assets/s reachable, so the save is not refused just because the folder
            // is absent.
            QVERIFY(QDir(project + "/assets").removeRecursively());
            QVERIFY(QDir().mkpath(outside + "/s"));
            QVERIFY(QFile::link(outside, project + "/assets"));
        }
        const QString projectFile = project + "/s.kwtp";
        writeFile(projectFile, QJsonDocument(QJsonObject{
            { "version", "1.0" }, { "sessionId", "s" },
            { "subtitle", QJsonObject{ { "enabled", true }, { "srtPath", srtPath } } } }).toJson());

        RecordMetadata meta;
        QVERIFY(meta.load(projectFile));
        SubtitleListModel model;
        QVERIFY(model.loadForProject(&meta));
        QCOMPARE(model.count(), 3);
        // Created after the load, so it counts only a change of path caused by an edit.
        QSignalSpy moved(&model, &SubtitleListModel::filePathChanged);
        if (written.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SubtitleListModel: 字幕文件不在工程目录内"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SubtitleListModel: 自动保存字幕文件失败"));
        }
        // True in every row, even where nothing can be written, since the edit is kept in memory.
        QVERIFY(model.setData(model.index(1), QStringLiteral("Zwei"), SubtitleListModel::Text));

        QCOMPARE(readFile(sentinel), kThree);
        QCOMPARE(QFileInfo(sentinel).lastModified(), sentinelTime);
        // Catches files newly left in the outside folder, which the checks on x.srt would miss.
        // The s in the linked case was made by the test.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList(kind == "assets-link" ? QStringList{ "s", "x.srt" } : QStringList{ "x.srt" }));
        if (written.isEmpty()) {
            QVERIFY(!model.lastSaveSucceeded());
            return;
        }
        QVERIFY(model.lastSaveSucceeded());
        const QString copy = QDir(project).filePath(written);
        QVERIFY(readFile(copy).contains("\r\nZwei\r\n"));
        QCOMPARE(model.filePath(), copy);
        RecordMetadata reread;
        // Loaded again from disk, so the new path must have been saved to the project file and not
        // just set in meta.
        QVERIFY(reread.load(projectFile));
        if (kind == "inside") {
            // A file already in the project is rewritten in place: no copy, no signal, and the
            // project names the same path.
            QCOMPARE(moved.size(), 0);
            QCOMPARE(reread.subtitle.srtPath, srtPath);
        } else {
            QCOMPARE(moved.size(), 1);
            QCOMPARE(reread.subtitle.srtPath, copy);
            // Later edits go to the copy.
            QVERIFY(model.setData(model.index(0), QStringLiteral("Eins"), SubtitleListModel::Text));
            QVERIFY(readFile(copy).contains("\r\nEins\r\n"));
            QCOMPARE(readFile(sentinel), kThree);
        }
    }

    void editWithoutFileWritesNothing()
    {
        SubtitleListModel model;
        QVERIFY(!model.setData(model.index(0), QStringLiteral("x"), SubtitleListModel::Text));
        // No save was attempted, so the flag keeps its initial true; false would wrongly report a
        // failure.
        QVERIFY(model.lastSaveSucceeded());
    }

    void lookup_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QStringList>("texts");
        // Counts the binary searches for the whole row. A time in the entry found last, or in the
        // one right after it, needs none.
        QTest::addColumn<int>("bisections");
        // Entries: One [1000, 2000), Two [2000, 3000), Three [5000, 6000).
        QTest::newRow("forward walk") << QList<qint64>{1000, 1500, 1999, 2000, 2999}
                                      << QStringList{"One", "One", "One", "Two", "Two"} << 1;
        // 3000 is past Two and before Three, the next entry, so a second search is made and finds
        // nothing.
        QTest::newRow("end is exclusive") << QList<qint64>{2999, 3000} << QStringList{"Two", ""} << 2;
        QTest::newRow("gap") << QList<qint64>{4000} << QStringList{""} << 1;
        QTest::newRow("before and after") << QList<qint64>{999, 6000} << QStringList{"", ""} << 2;
        QTest::newRow("jump back bisects") << QList<qint64>{5500, 1200} << QStringList{"Three", "One"} << 2;
        // From One, only Two is tried without a search; Three is two entries on and costs another.
        QTest::newRow("skip ahead bisects") << QList<qint64>{1000, 5000} << QStringList{"One", "Three"} << 2;
    }

    void lookup()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QStringList, texts);
        QFETCH(int, bisections);
        SubtitleListModel model;
        QVERIFY(model.loadFromFile(writeFile(dir.filePath("lookup.srt"), kThree)));
        QStringList got;
        // The order matters, as each lookup starts from the entry the one before it found. The
        // model is new in each row, so the count starts at zero.
        for (qint64 t : times)
            got << model.subtitleTextAt(t);
        QCOMPARE(got, texts);
        QCOMPARE(model.bisectionCount(), bisections);
    }
};

QTEST_GUILESS_MAIN(TestSubtitleListModel)
#include "tst_subtitle_list_model.moc"
