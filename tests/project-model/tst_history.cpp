// The recording history: rows from "history.json" and the project files, adding, renaming,
// refreshing and removing (which deletes the project, and nothing but the project, even when
// the files name paths elsewhere), and two programs writing the file without losing entries.
#include "../support/TestFiles.h"
#include "history/HistoryListModel.h"
#include "history/HistoryStore.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates missing parent folders first, so a caller can name a nested path such as
// "assets/<id>/layer_1.mp4" straight away. WriteOnly truncates, so a second call on the same path
// replaces the content; the tests rely on that to turn a valid project or history.json into an
// unreadable one.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A recorded project in `folder`: "<id>.kwtp" and "assets/<id>/" with a video and thumbnail.
// `minutesAgo` sets the project file's modification time, which orders the history.
QString makeProject(const QString &folder, const QString &sessionId, int minutesAgo,
                    QJsonObject extra = {})
{
    const QString assets = QDir(folder).filePath(QStringLiteral("assets/%1").arg(sessionId));
    const QString thumbnail = QDir(assets).filePath(QStringLiteral("thumbnail.jpg"));
    writeFile(QDir(assets).filePath(QStringLiteral("layer_1.mp4")), "video");
    writeFile(thumbnail, "jpeg");
    QJsonObject project {
        { "version", "1.0" }, { "sessionId", sessionId }, { "duration", 61000 },
        { "startTime", "2026-12-17T10:30:00" }, { "thumbnailPath", thumbnail },
    };
    // insert() replaces an existing key, so `extra` overrides the defaults above. File and folder
    // names still come from the `sessionId` argument: with "session_evil" and an extra sessionId
    // of "..", the files sit under "assets/session_evil" and only the JSON says "..".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        project.insert(it.key(), it.value());
    const QString path = QDir(folder).filePath(sessionId + QStringLiteral(".kwtp"));
    writeFile(path, QJsonDocument(project).toJson());
    // The time is set after the content is written, because writing would stamp the file with the
    // current time. ReadWrite opens it without truncating. For `minutesAgo` 30 the file is dated
    // 1800 seconds back.
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                     QFileDevice::FileModificationTime);
    return path;
}

// Reads the stored file directly instead of asking a model, so a check sees what another program
// would find on disk. A missing file, broken JSON or a document that is no array gives an empty
// array.
QJsonArray readHistory(const QString &storage)
{
    QFile file(QDir(storage).filePath(QStringLiteral("history.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Keeps the order of the file, so comparing the result also checks how the entries were sorted
// when written. An entry without "filePath" still adds an empty string and counts in the size.
QStringList historyPaths(const QString &storage)
{
    QStringList paths;
    for (const QJsonValue &entry : readHistory(storage))
        paths << entry.toObject().value("filePath").toString();
    return paths;
}

// The in-memory counterpart of historyPaths(): tests compare both with the same list to show that
// rows and storage agree.
QStringList modelPaths(const HistoryListModel &model)
{
    QStringList paths;
    for (int row = 0; row < model.count(); ++row)
        paths << model.get(row).value("filePath").toString();
    return paths;
}

// Names, contents and modification times of the files under `folder`, links not followed.
QStringList snapshot(const QString &folder)
{
    // One string per file, so two snapshots compare with a single QCOMPARE. Hex keeps arbitrary
    // bytes intact in a QString, and the time in milliseconds reveals a file that was rewritten
    // with the same content.
    QStringList files;
    for (const QString &name : VelRecTest::filesUnder(folder)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        files << name + QLatin1Char(' ') + QString::fromLatin1(file.readAll().toHex()) + QLatin1Char(' ')
                + QString::number(QFileInfo(file).lastModified().toMSecsSinceEpoch());
    }
    return files;
}
} // namespace

using VelRecTest::filesUnder;

// Each test builds its own temporary folders and model, so the slots share no state and can run
// singly. Where a warning is expected, ignoreMessage() comes before the call that causes it, and
// Qt Test fails the test if the message never arrives. Most changes are checked twice, in the
// model's rows and in the stored file, since either could be right without the other.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void durationText_data();
    void durationText();
    void addOrdersAndStores();
    void addRefusesWhatIsNoProject();
    void removeDeletesTheProject();
    void hostileEntriesDeleteNothingElse_data();
    void hostileEntriesDeleteNothingElse();
    void renameAndRefresh();
    void loadReadsWhatIsUsable();
    void clearWritesOnlyWhenSaved();
    void mergeKeepsEachSidesChanges();
    void twoProcessesAddingInTurn();
    void twoProcessesAddingAtOnce();

private:
    QString writerProgram() const;
};

void TestHistory::initTestCase()
{
    // Qt derives its settings and standard paths from these two names, so they are set before any
    // test creates a model.
    QCoreApplication::setOrganizationName(QStringLiteral("VelRecorderTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_history"));
    // The two-process tests start this helper. Checking it here stops the whole run at once if it
    // wasn't built, because Qt Test runs no test function after a failed initTestCase().
    QVERIFY(QFileInfo::exists(writerProgram()));
}

// Looks beside the test binary, so the result doesn't depend on the working directory the test was
// started from.
QString TestHistory::writerProgram() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("history_writer"));
}

void TestHistory::durationText_data()
{
    // The column type must match the streamed values exactly, which is why the rows below wrap
    // their plain integers in qint64().
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("negative") << qint64(-5) << "00:00";
    QTest::newRow("just under a minute") << qint64(59999) << "00:59";
    QTest::newRow("a minute and a second") << qint64(61000) << "01:01";
    QTest::newRow("just under an hour") << qint64(3599999) << "59:59";
    QTest::newRow("an hour") << qint64(3600000) << "01:00:00";
    // 360000000 ms are 100 hours and 62000 ms are one minute and two seconds. The hours widen to
    // three digits and neither wrap nor roll over into days.
    QTest::newRow("over a hundred hours") << qint64(360000000 + 62000) << "100:01:02";
}

void TestHistory::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(HistoryListModel::durationText(ms), text);
}

void TestHistory::addOrdersAndStores()
{
    // The folders are declared before the model, so they are destroyed after it. A model writes
    // its rows when it is destroyed, and the storage folder has to exist until then.
    QTemporaryDir storage, projects;
    HistoryListModel model;
    model.setStoragePath(storage.path());
    // Attached while the model is still empty, so it checks the row signals of every later
    // insertion, move and removal and reports inconsistencies as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString older = makeProject(projects.path(), "session_old", 30, { { "projectName", "老项目" } });
    const QString newer = makeProject(projects.path(), "session_new", 5);
    QSignalSpy added(&model, &HistoryListModel::historyAdded);

    QVERIFY(model.addHistory(older));
    // The extra arguments lose to what the project file says. This project has no "projectName",
    // yet its row is called "session_new" after the file, not "ignored".
    QVERIFY(model.addHistory(newer, QStringLiteral("ignored"), 1, QStringLiteral("/ignored")));
    // Rows are ordered by modification time, newest first, and not by the order of the calls: 5
    // minutes ago comes before 30 minutes ago.
    QCOMPARE(modelPaths(model), QStringList({ newer, older }));
    QCOMPARE(added.count(), 2);

    const QVariantMap row = model.get(1);
    QCOMPARE(row.value("projectName").toString(), QStringLiteral("老项目"));
    QCOMPARE(model.get(0).value("projectName").toString(), QStringLiteral("session_new"));
    QCOMPARE(row.value("duration").toLongLong(), 61000);
    QCOMPARE(row.value("durationString").toString(), QStringLiteral("01:01"));
    // A time string without an offset is read as local time. The expectation goes through the same
    // conversion, so it holds in any time zone.
    QCOMPARE(row.value("createdTime").toLongLong(),
             QDateTime::fromString("2026-12-17T10:30:00", Qt::ISODate).toMSecsSinceEpoch());
    QCOMPARE(row.value("createdTimeString").toString(), QStringLiteral("2026-12-17 10:30"));
    QCOMPARE(row.value("modifiedTime").toLongLong(),
             QFileInfo(older).lastModified().toMSecsSinceEpoch());
    QVERIFY(row.value("fileExists").toBool());
    // Pins the number of keys get() returns, so adding or dropping one means changing this number
    // too.
    QCOMPARE(row.size(), 10);
    // With two rows, index 2 is the first one past the end; get() answers with an empty map.
    QVERIFY(model.get(2).isEmpty());

    const QJsonArray stored = readHistory(storage.path());
    QCOMPARE(stored.size(), 2);
    // QJsonObject returns its keys sorted, hence the alphabetical list. Duration and thumbnail are
    // not stored; loadReadsWhatIsUsable() shows the duration coming from the project file instead.
    QCOMPARE(stored.at(1).toObject().keys(),
             QStringList({ "createdTime", "filePath", "modifiedTime", "projectName" }));

    // Adding again after the project changed: same count, the row moves to its new time.
    QFile touch(older);
    QVERIFY(touch.open(QIODevice::ReadWrite));
    QVERIFY(touch.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    touch.close();
    added.clear();
    QVERIFY(model.addHistory(older));
    QCOMPARE(model.count(), 2);
    QCOMPARE(modelPaths(model), QStringList({ older, newer }));
    QCOMPARE(added.count(), 1);
    QCOMPARE(historyPaths(storage.path()), QStringList({ older, newer }));
}

void TestHistory::addRefusesWhatIsNoProject()
{
    QTemporaryDir storage;
    HistoryListModel model;
    model.setStoragePath(storage.path());
    QTest::ignoreMessage(QtWarningMsg, "[History] addHistory: 路径为空");
    QVERIFY(!model.addHistory(QString()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("addHistory: 解析失败"));
    QVERIFY(!model.addHistory(storage.filePath("missing.kwtp")));
    const QString array = storage.filePath("array.kwtp");
    // Valid JSON of the wrong kind, so parsing succeeds and the check for an object has to refuse
    // it.
    writeFile(array, "[1]");
    // One call gives two warnings, the specific reason and then addHistory's own, and both have to
    // be announced.
    QTest::ignoreMessage(QtWarningMsg, "[History] 工程文件格式错误，期望对象");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("addHistory: 解析失败"));
    QVERIFY(!model.addHistory(array));
    QCOMPARE(model.count(), 0);

    // A known project that became unreadable: its old row goes, and count says so.
    QTemporaryDir projects;
    const QString project = makeProject(projects.path(), "session_x", 5);
    QVERIFY(model.addHistory(project));
    // The file still exists but no longer parses, which sets this case apart from a deleted
    // project, whose row stays until refresh().
    writeFile(project, "garbage");
    // Created after the successful add, so the single signal counted below belongs to the row
    // being dropped.
    QSignalSpy counted(&model, &HistoryListModel::countChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("解析工程文件JSON失败"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("addHistory: 解析失败"));
    QVERIFY(!model.addHistory(project));
    QCOMPARE(model.count(), 0);
    QCOMPARE(counted.count(), 1);
}

void TestHistory::removeDeletesTheProject()
{
    QTemporaryDir storage, projects;
    HistoryListModel model;
    model.setStoragePath(storage.path());
    const QString keep = makeProject(projects.path(), "session_keep", 20);
    const QString gone = makeProject(projects.path(), "session_gone", 10);
    QVERIFY(model.addHistory(keep));
    QVERIFY(model.addHistory(gone));
    // A file next to the projects that belongs to none of them. It has to survive both removals,
    // including the one that empties "assets".
    writeFile(QDir(projects.path()).filePath("notes.txt"), "mine");
    QSignalSpy removed(&model, &HistoryListModel::historyRemoved);

    // Two rows are present, so 2 is just past the last valid index. Both refused calls must leave
    // the rows alone, as the later path checks confirm.
    QTest::ignoreMessage(QtWarningMsg, "[History] removeHistory 索引越界: 2");
    QVERIFY(!model.removeHistory(2));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removeByPath 未找到"));
    QVERIFY(!model.removeHistoryByPath(projects.filePath("other.kwtp")));

    QVERIFY(model.removeHistoryByPath(gone));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), gone);
    QCOMPARE(modelPaths(model), QStringList({ keep }));
    QCOMPARE(historyPaths(storage.path()), QStringList({ keep }));
    // The neighbour's files are listed in full, so the check fails both when the removed project
    // leaves something behind and when a removal takes too much.
    QCOMPARE(filesUnder(projects.path()),
             QStringList({ "assets/session_keep/layer_1.mp4", "assets/session_keep/thumbnail.jpg",
                           "notes.txt", "session_keep.kwtp" }));

    // The last project takes the emptied "assets" folder with it; the project folder stays.
    QVERIFY(model.removeHistory(0));
    QCOMPARE(filesUnder(projects.path()), QStringList({ "notes.txt" }));
    QVERIFY(!QFileInfo::exists(projects.filePath("assets")));
    QVERIFY(QFileInfo::exists(projects.path()));
}

void TestHistory::hostileEntriesDeleteNothingElse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("session id ..") << "dotdot";
    QTest::newRow("session id with a separator") << "separator";
    QTest::newRow("session id empty") << "empty";
    QTest::newRow("thumbnail outside the project") << "thumbnail";
    QTest::newRow("thumbnail in another project") << "neighbour-thumbnail";
    QTest::newRow("session folder is a link outside") << "link";
    QTest::newRow("assets folder is a link outside") << "assets-link";
    QTest::newRow("not a project file") << "text";
    QTest::newRow("JSON without version") << "noversion";
}

// Whatever a project file or history.json says, a removal deletes nothing outside the
// project's own files; the row goes either way.
void TestHistory::hostileEntriesDeleteNothingElse()
{
    QFETCH(QString, kind);
    QTemporaryDir root;
    const QString projects = root.filePath("projects");
    const QString outside = root.filePath("outside");
    writeFile(QDir(outside).filePath("precious.txt"), "keep me");
    // Gives the outside folder a session-like directory, which the "link" case uses as the target
    // of its link.
    writeFile(QDir(outside).filePath("assets/x/inner.txt"), "keep me too");
    const QString neighbour = makeProject(projects, "session_neighbour", 50);
    const QString neighbourThumb = QDir(projects).filePath("assets/session_neighbour/thumbnail.jpg");

    QString target;
    if (kind == "dotdot") {
        // Joined as "assets/<id>", an id of ".." leads back to the project folder itself, where
        // the neighbour's files lie too.
        target = makeProject(projects, "session_evil", 5, { { "sessionId", ".." } });
    } else if (kind == "separator") {
        target = makeProject(projects, "session_evil", 5, { { "sessionId", "../outside" } });
    } else if (kind == "empty") {
        target = makeProject(projects, "session_evil", 5, { { "sessionId", "" } });
    } else if (kind == "thumbnail") {
        target = makeProject(projects, "session_evil", 5,
                             { { "thumbnailPath", QDir(outside).filePath("precious.txt") } });
    } else if (kind == "neighbour-thumbnail") {
        // The path is inside the same project folder, so checking only that a thumbnail lies under
        // that folder would not protect the neighbour.
        target = makeProject(projects, "session_evil", 5, { { "thumbnailPath", neighbourThumb } });
    } else if (kind == "link") {
        target = makeProject(projects, "session_evil", 5);
        // QFile::link() fails if something already has the link's name, so the real folder goes
        // first.
        QDir(QDir(projects).filePath("assets/session_evil")).removeRecursively();
        QVERIFY(QFile::link(QDir(outside).filePath("assets/x"),
                            QDir(projects).filePath("assets/session_evil")));
    } else if (kind == "assets-link") {
        // A project of its own beside the others, its "assets" moved out and linked back.
        const QString project = root.filePath("linked");
        target = makeProject(project, "session_evil", 5,
                             { { "thumbnailPath", QDir(project).filePath("assets/session_evil/thumbnail.jpg") } });
        // The files move before the link takes their old name. The thumbnail path in the project
        // still resolves afterwards, but through the link to files that now lie outside.
        QVERIFY(QDir().rename(QDir(project).filePath("assets"), QDir(outside).filePath("linked-assets")));
        QVERIFY(QFile::link(QDir(outside).filePath("linked-assets"), QDir(project).filePath("assets")));
    } else if (kind == "text") {
        target = QDir(projects).filePath("notes.kwtp");
        writeFile(target, "not json at all");
    } else if (kind == "noversion") {
        target = QDir(projects).filePath("settings.json");
        // Valid JSON that names the neighbour's session. Without "version" it doesn't count as a
        // project, so removing its row must delete neither this file nor the neighbour's assets.
        writeFile(target, R"({"sessionId": "session_neighbour"})");
    }
    // Taken after the branches, because the "assets-link" case itself moves files into the outside
    // folder.
    const QStringList outsideBefore = snapshot(outside);
    QStringList projectsBefore = filesUnder(projects);

    // The entry may come straight from a hand-edited history.json.
    QTemporaryDir storage;
    QJsonArray entries { QJsonObject { { "filePath", target }, { "projectName", "evil" } },
                         QJsonObject { { "filePath", neighbour }, { "projectName", "n" } } };
    // Written straight to the storage file, because addHistory() would refuse a target that isn't
    // JSON and the removal could then not be tried.
    writeFile(storage.filePath("history.json"), QJsonDocument(entries).toJson());
    HistoryListModel model;
    model.setStoragePath(storage.path());
    QCOMPARE(model.count(), 2);
    // The order depends on file times, so the row is looked up instead of assumed.
    const int row = modelPaths(model).indexOf(target);
    QVERIFY(row >= 0);

    // The outside files staying put isn't enough: a removal that tries a deletion and fails at it
    // logs one of these warnings, and that fails the test too.
    QTest::failOnWarning(QRegularExpression("删除资源目录失败|删除工程文件失败"));
    QVERIFY(model.removeHistory(row));
    QCOMPARE(modelPaths(model), QStringList({ neighbour }));
    QCOMPARE(snapshot(outside), outsideBefore);
    QVERIFY(QFileInfo::exists(neighbour));
    QVERIFY(QFileInfo::exists(neighbourThumb));
    QVERIFY(QFileInfo::exists(QDir(projects).filePath("assets/session_neighbour/layer_1.mp4")));

    // Three outcomes follow. In the "assets-link" case the project file goes and the linked assets
    // stay. A real project with a foreign thumbnail or a linked session folder loses its own file.
    // In the remaining cases nothing on disk changes, so even "session_evil.kwtp" stays although
    // its row is gone.
    const QStringList after = filesUnder(projects);
    if (kind == "assets-link") {
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(after, projectsBefore);
    } else if (kind == "thumbnail" || kind == "neighbour-thumbnail" || kind == "link") {
        // A real project: its own files go, the foreign path stays.
        QVERIFY(!after.contains("session_evil.kwtp"));
    } else {
        QCOMPARE(after, projectsBefore); // not deletable as a project: nothing touched
    }
}

void TestHistory::renameAndRefresh()
{
    QTemporaryDir storage, projects;
    HistoryListModel model;
    model.setStoragePath(storage.path());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString a = makeProject(projects.path(), "session_a", 20);
    const QString b = makeProject(projects.path(), "session_b", 10);
    QVERIFY(model.addHistory(a));
    QVERIFY(model.addHistory(b));

    // Created after both adds, so the first recorded signal comes from the rename.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.updateProjectName(a, QStringLiteral("演示")));
    QCOMPARE(model.get(1).value("projectName").toString(), QStringLiteral("演示"));
    QVERIFY(!changed.isEmpty());
    // The third argument of dataChanged lists the changed roles. Naming just this one lets views
    // skip re-reading the others.
    QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>({ HistoryListModel::ProjectNameRole }));
    QCOMPARE(readHistory(storage.path()).at(1).toObject().value("projectName").toString(),
             QStringLiteral("演示"));
    QVERIFY(model.updateProjectName(a, QStringLiteral("演示"))); // unchanged still succeeds
    // The editor may have been given another spelling of the same file.
    const QString otherSpelling = projects.path() + QStringLiteral("/./") + QFileInfo(a).fileName();
    // The "/./" makes the string differ while the file is the same, so the lookup can't be a plain
    // string comparison. The row keeps the path it was added with, which the check on "filePath"
    // below confirms.
    QVERIFY(model.updateProjectName(otherSpelling, QStringLiteral("renamed")));
    QCOMPARE(model.get(1).value("projectName").toString(), QStringLiteral("renamed"));
    QCOMPARE(model.get(1).value("filePath").toString(), a);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("updateProjectName: 未找到路径"));
    QVERIFY(!model.updateProjectName(projects.filePath("nope.kwtp"), QStringLiteral("x")));

    // A project deleted behind the model's back stays until refresh().
    QVERIFY(QFile::remove(b));
    // b is 10 minutes old and a is 20, so b is row 0. Its "fileExists" turns false without a
    // reload, while the row itself remains.
    QCOMPARE(model.get(0).value("fileExists").toBool(), false);
    QCOMPARE(model.count(), 2);
    QSignalSpy removed(&model, &HistoryListModel::historyRemoved);
    // Unlike removeHistory(), this starts from files that are already gone: it drops their rows,
    // emits historyRemoved for them and updates the stored list.
    model.refresh();
    QCOMPARE(modelPaths(model), QStringList({ a }));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(historyPaths(storage.path()), QStringList({ a }));
}

void TestHistory::loadReadsWhatIsUsable()
{
    QTemporaryDir storage, projects;
    const QString withName = makeProject(projects.path(), "session_named", 10);
    const QString unnamed = makeProject(projects.path(), "session_unnamed", 20);
    const QString missing = projects.filePath("gone.kwtp");
    // Covers what a stored list may hold: a full entry, one with only a path, one without a path,
    // a value that is no object and a path whose file is gone. A missing file doesn't disqualify
    // an entry, so three rows remain.
    const QJsonArray entries {
        QJsonObject { { "filePath", withName }, { "projectName", "named" },
                      { "createdTime", 1000 }, { "modifiedTime", 2000 } },
        QJsonObject { { "filePath", unnamed } },
        QJsonObject { { "projectName", "no path" } },
        QJsonObject { { "filePath", "" } },
        QJsonValue(42),
        QJsonObject { { "filePath", missing }, { "modifiedTime", 5000 } },
    };
    writeFile(storage.filePath("history.json"), QJsonDocument(entries).toJson());

    HistoryListModel model;
    model.setStoragePath(storage.path());
    QCOMPARE(model.count(), 3);
    // Newest first; the unnamed row takes its file's time (minutes ago), newer than 2000 ms.
    QCOMPARE(modelPaths(model), QStringList({ unnamed, missing, withName }));
    const QVariantMap row = model.get(0);
    QCOMPARE(row.value("projectName").toString(), QStringLiteral("session_unnamed"));
    // Without a stored "createdTime" the row takes the file's modification time, even though the
    // project file has a "startTime".
    QCOMPARE(row.value("createdTime").toLongLong(), QFileInfo(unnamed).lastModified().toMSecsSinceEpoch());
    QCOMPARE(row.value("duration").toLongLong(), 61000);
    QCOMPARE(model.get(1).value("fileExists").toBool(), false);
    // With neither a stored name nor a readable file, the name comes from the path: "gone.kwtp"
    // gives "gone".
    QCOMPARE(model.get(1).value("projectName").toString(), QStringLiteral("gone"));
    QCOMPARE(model.get(1).value("durationString").toString(), QStringLiteral("00:00"));
    QCOMPARE(model.get(2).value("createdTime").toLongLong(), 1000);

    model.save();
    QCOMPARE(historyPaths(storage.path()).size(), 3);

    // Unreadable files leave the rows alone.
    writeFile(storage.filePath("history.json"), "{ broken");
    // A failed load keeps the three rows already in memory, so a damaged file doesn't empty the
    // list the user sees.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("解析存储文件失败"));
    model.load();
    QCOMPARE(model.count(), 3);
    writeFile(storage.filePath("history.json"), "{}");
    // Here parsing succeeds and the document's type is refused, a separate path with its own
    // message and the same result.
    QTest::ignoreMessage(QtWarningMsg, "[History] 存储文件格式错误，期望数组");
    model.load();
    QCOMPARE(model.count(), 3);
}

void TestHistory::clearWritesOnlyWhenSaved()
{
    QTemporaryDir storage, projects;
    {
        HistoryListModel model;
        model.setStoragePath(storage.path());
        QVERIFY(model.addHistory(makeProject(projects.path(), "session_a", 5)));
        QSignalSpy counted(&model, &HistoryListModel::countChanged);
        // Clearing drops the rows only. The stored entry and the project file are still there, as
        // the next checks show.
        model.clear();
        QCOMPARE(model.count(), 0);
        QCOMPARE(counted.count(), 1);
        QCOMPARE(historyPaths(storage.path()).size(), 1);
        QVERIFY(QFileInfo::exists(projects.filePath("session_a.kwtp")));
    }
    // The inner block has ended the model's life, and its destruction is what wrote the empty
    // list. Reading inside the block would still find one entry.
    QCOMPARE(readHistory(storage.path()), QJsonArray());
}

void TestHistory::mergeKeepsEachSidesChanges()
{
    const HistoryEntry kept { "/p/kept.kwtp", "kept", 1, 10 };
    const HistoryEntry renamedHere { "/p/mine.kwtp", "old", 1, 20 };
    const HistoryEntry renamedThere { "/p/theirs.kwtp", "old", 1, 30 };
    const HistoryEntry removedHere { "/p/removed-here.kwtp", "x", 1, 40 };
    const HistoryEntry removedThere { "/p/removed-there.kwtp", "x", 1, 50 };
    // The state both sides last agreed on. merge() needs it to tell an addition from a removal: a
    // path on one side only is new if the base lacks it and was removed by the other side if the
    // base has it.
    QHash<QString, HistoryEntry> base;
    for (const HistoryEntry &e : { kept, renamedHere, renamedThere, removedHere, removedThere })
        base.insert(e.filePath, e);

    HistoryEntry mineRenamed = renamedHere;
    mineRenamed.projectName = "new here";
    HistoryEntry theirsRenamed = renamedThere;
    theirsRenamed.projectName = "new there";
    const HistoryEntry addedHere { "/p/added-here.kwtp", "a", 1, 60 };
    const HistoryEntry addedThere { "/p/added-there.kwtp", "b", 1, 70 };

    // Each side carries its own changes and the stale form of the other's. `mine` still lists
    // removedThere and the old name of theirs.kwtp; `theirs` still lists removedHere and the old
    // name of mine.kwtp.
    const QList<HistoryEntry> mine { kept, mineRenamed, renamedThere, removedThere, addedHere };
    const QList<HistoryEntry> theirs { kept, renamedHere, theirsRenamed, removedHere, addedThere };
    const QList<HistoryEntry> merged = HistoryStore::merge(base, mine, theirs);
    // A side that differs from the base wins over one that doesn't, so both renames and both
    // additions survive and both removals hold. The order is newest first by the last field: 70,
    // 60, 30, 20, 10.
    const QList<HistoryEntry> expected { addedThere, addedHere, theirsRenamed, mineRenamed, kept };
    QCOMPARE(merged.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(merged.at(i) == expected.at(i), qPrintable(merged.at(i).filePath));
}

// The recorder and the editor each hold a model; each adds while the other's rows are stale.
void TestHistory::twoProcessesAddingInTurn()
{
    QTemporaryDir storage, projects;
    const QString p1 = makeProject(projects.path(), "session_1", 40);
    const QString p2 = makeProject(projects.path(), "session_2", 30);
    const QString p3 = makeProject(projects.path(), "session_3", 20);
    const QString p4 = makeProject(projects.path(), "session_4", 10);
    {
        HistoryListModel here;
        here.setStoragePath(storage.path());
        // execute() waits for the helper to end, so its entry is on disk before the next line
        // runs. The helper takes the storage folder first and then the projects to add.
        QCOMPARE(QProcess::execute(writerProgram(), { storage.path(), p1 }), 0);
        // `here` loaded its rows before p1 was stored. Adding p2 must take in what is on disk, or
        // the write would drop p1.
        QVERIFY(here.addHistory(p2));
        QCOMPARE(QProcess::execute(writerProgram(), { storage.path(), p3 }), 0);
        QVERIFY(here.addHistory(p4));
        QCOMPARE(historyPaths(storage.path()), QStringList({ p4, p3, p2, p1 }));
        QCOMPARE(modelPaths(here), QStringList({ p4, p3, p2, p1 }));
        // The last step before the block ends: `here` is destroyed and has written its rows before
        // the helper starts again.
        QVERIFY(here.removeHistoryByPath(p3));
    }
    // The other program starts again with its old view, adds nothing new, and exits.
    QCOMPARE(QProcess::execute(writerProgram(), { storage.path() }), 0);
    // p3 must not come back, and the entries that were not removed must still be there.
    QCOMPARE(historyPaths(storage.path()), QStringList({ p4, p2, p1 }));
}

void TestHistory::twoProcessesAddingAtOnce()
{
    QTemporaryDir storage, projects;
    QStringList first, second;
    // The ages run from 100 down to 89 minutes for one group and from 50 down to 39 for the other,
    // giving 24 distinct projects.
    for (int i = 0; i < 12; ++i) {
        first << makeProject(projects.path(), QStringLiteral("session_a%1").arg(i), 100 - i);
        second << makeProject(projects.path(), QStringLiteral("session_b%1").arg(i), 50 - i);
    }
    QProcess a, b;
    // start() returns without waiting, so both helpers run side by side and their writes can
    // interleave.
    a.start(writerProgram(), QStringList(storage.path()) + first);
    b.start(writerProgram(), QStringList(storage.path()) + second);
    // An exit code means something only once the process has finished, hence the waits before the
    // comparisons. The long limit leaves room for a slow machine.
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QStringList stored = historyPaths(storage.path());
    // Only the set of entries matters here, so both lists are sorted. Comparing whole lists
    // catches a lost entry as well as one stored twice.
    stored.sort();
    QStringList expected = first + second;
    expected.sort();
    QCOMPARE(stored, expected);
}

// Creates a QCoreApplication, which applicationDirPath() in writerProgram() needs, and runs
// without a display.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
