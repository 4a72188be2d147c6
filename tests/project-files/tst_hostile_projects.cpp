// Projects that come from elsewhere (a shared folder, an archive, a damaged disk) opened, saved,
// removed from the history, subtitle-edited and exported with the default output folder: none
// of these writes, creates or deletes anything outside the project folder, and a project whose
// session id is a path is refused before anything reads through it.
#include "ProjectFixture.h"
#include "export/ExportController.h"
#include "history/ProjectFilesRemover.h"
#include "project/RecordMetadata.h"
#include "subtitles/SubtitleListModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

namespace {

// The two cues share their timing and differ in the text alone. "Inside" goes into the template
// project, "Outside" into the sentinel tree as x.srt.
constexpr char kSrt[] = "1\n00:00:00,100 --> 00:00:00,900\nInside\n\n";
constexpr char kOutsideSrt[] = "1\n00:00:00,100 --> 00:00:00,900\nOutside\n\n";

// Replaces the whole file. False when it can't be opened or when fewer bytes are accepted than
// given; missing parent folders are not created, so callers make them first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, the same as a file without content; callers that
// care about the difference check existence themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under `folder`, links not followed: its kind, a link's target, a file's content
// digest and every modification time, so a rewrite with the same bytes still shows.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    // QDir::System is needed for broken links: without it Qt leaves out links whose target does
    // not exist, and a stray one would go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString entry = QDir(folder).relativeFilePath(path);
        // Asked before isDir(), which follows links: a link to a folder would otherwise be listed
        // as a folder and its target lost.
        if (info.isSymLink())
            entry += QStringLiteral(" link ") + info.symLinkTarget();
        else if (info.isDir())
            entry += QStringLiteral(" folder");
        else
            entry += QStringLiteral(" file ")
                + QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex());
        entry += QLatin1Char(' ') + QString::number(info.lastModified().toMSecsSinceEpoch());
        entries << entry;
    }
    // The iterator promises no order, and the caller compares two lists entry by entry.
    entries.sort();
    return entries;
}

// Moves every modification time under `folder` a day back, so that any later write shows.
bool ageTree(const QString &folder)
{
    // Starts with the folder itself, which the iterator does not return, and gathers all paths
    // before the first time is changed.
    QStringList paths { folder };
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // 86400 seconds are one day. utimensat() takes two times, access and modification, and both
    // get the same value.
    const timespec past { time(nullptr) - 86400, 0 };
    const timespec times[2] { past, past };
    for (const QString &path : std::as_const(paths)) {
        // Links keep their own times; a folder's time does not change when its entries' do.
        if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    }
    return true;
}

// Recursive and stopped by the first failure, leaving what was copied so far. QFile::copy()
// refuses to overwrite, so the target has to be a fresh folder.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &info : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(info.fileName());
        if (info.isDir() ? !copyTree(info.filePath(), target) : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

// Parses the project, lets `edit` change the top-level object and writes it back whole. Content
// that does not parse becomes an empty object, so the result then holds just what `edit` inserted;
// the return value speaks for the write alone.
bool editProject(const QString &projectFile, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject json = QJsonDocument::fromJson(readFile(projectFile)).object();
    edit(json);
    return writeFile(projectFile, QJsonDocument(json).toJson());
}

// Compares canonical paths, so a file reached through a link counts where it really lies. A path
// that does not exist has no canonical form and is not inside. The added slash keeps siblings
// apart: /t/project2/a does not lie inside /t/project.
bool liesInside(const QString &path, const QString &folder)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty() && !root.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

} // namespace

// One generated project serves as template. Each data row pairs a kind of damage with an
// operation: prepare() copies the template into a new temporary folder, damages the copy and
// builds a sentinel tree beside it, then the test snapshots that tree, runs the operation and
// compares the tree with the snapshot.
class TestHostileProjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void touchesNothingOutside_data();
    void touchesNothingOutside();

private:
    // Builds the row's project in `project` and the sentinel tree in `outside`.
    bool prepare(const QString &kind, const QString &project, const QString &outside, QString *projectFile);

    QTemporaryDir m_dir;
    // Filled once by initTestCase(); the rows copy from it and leave it as it is, since they all
    // share it.
    VelRecTest::GeneratedProject m_template;
};

void TestHostileProjects::initTestCase()
{
    QVERIFY(m_dir.isValid());
    VelRecTest::ProjectFixtureOptions options;
    // prepare() and the removal check find the session folder as assets/s, so this id and those
    // paths have to change together.
    options.sessionId = QStringLiteral("s");
    options.durationMs = 1000;
    options.screenSize = QSize(160, 90);
    options.camera = false;
    options.microphone = false;
    options.noZooms = true;
    m_template = VelRecTest::generateProject(m_dir.filePath(QStringLiteral("template")), options);
    QVERIFY2(m_template.ok, qPrintable(m_template.error));
    QVERIFY(writeFile(QDir(m_template.assetFolder).filePath(QStringLiteral("subtitles.srt")), kSrt));
    QVERIFY(writeFile(QDir(m_template.assetFolder).filePath(QStringLiteral("thumbnail.jpg")), "jpeg"));
    // The names are relative to the session's asset folder, where the two files were just written,
    // so they still resolve after the project is copied elsewhere.
    QVERIFY(editProject(m_template.projectFile, [](QJsonObject &json) {
        json.insert(QStringLiteral("projectName"), QStringLiteral("export"));
        json.insert(QStringLiteral("thumbnailPath"), QStringLiteral("thumbnail.jpg"));
        json.insert(QStringLiteral("subtitle"),
                    QJsonObject{ { QStringLiteral("enabled"), true }, { QStringLiteral("srtPath"), QStringLiteral("subtitles.srt") } });
    }));
}

// False as soon as a step fails: every later step hangs on `ok`. A kind without a branch, such as
// "plain project", leaves the copy undamaged.
bool TestHostileProjects::prepare(const QString &kind, const QString &project, const QString &outside,
                                  QString *projectFile)
{
    // `project` and `outside` have to be siblings in one folder, because the relative subtitle
    // path below climbs out of one and into the other.
    if (!copyTree(m_template.folder, project) || !QDir().mkpath(outside + QStringLiteral("/folder/inner")))
        return false;
    *projectFile = QDir(project).filePath(QFileInfo(m_template.projectFile).fileName());
    const QString assets = QDir(project).filePath(QStringLiteral("assets"));
    const QString session = QDir(assets).filePath(QStringLiteral("s"));
    bool ok = writeFile(outside + QStringLiteral("/sentinel.txt"), "sentinel")
        && writeFile(outside + QStringLiteral("/folder/inner/kept.txt"), "kept")
        && writeFile(outside + QStringLiteral("/x.srt"), kOutsideSrt)
        && writeFile(outside + QStringLiteral("/thumb.jpg"), "outside thumbnail")
        && QFile::copy(m_template.systemAudio, outside + QStringLiteral("/audio.m4a"));

    // Overwrites one top-level key. The path is read through the pointer at the time of the call,
    // after it was filled in above.
    auto setValue = [projectFile](const QString &key, const QJsonValue &value) {
        return editProject(*projectFile, [&](QJsonObject &json) { json.insert(key, value); });
    };
    // These names have to match the rows in touchesNothingOutside_data() letter for letter. A
    // misspelt one would match no branch and test an undamaged project.
    if (kind == QLatin1String("assets folder linked outside")) {
        // The real folder moves out and a link takes its place, so the project still reads
        // normally while a write through the old path would land in the sentinel tree.
        ok = ok && QDir().rename(assets, outside + QStringLiteral("/assets"))
            && QFile::link(outside + QStringLiteral("/assets"), assets);
    } else if (kind == QLatin1String("session folder linked outside")) {
        ok = ok && QDir().rename(session, outside + QStringLiteral("/session"))
            && QFile::link(outside + QStringLiteral("/session"), session);
    } else if (kind == QLatin1String("broken link named like the export")) {
        // The link's target does not exist. An export that opened the link for writing would
        // create created.mp4 outside, which the snapshot shows as a new entry.
        ok = ok && QFile::link(outside + QStringLiteral("/created.mp4"), session + QStringLiteral("/export.mp4"));
    } else if (kind == QLatin1String("session id \"..\"")) {
        ok = ok && setValue(QStringLiteral("sessionId"), QStringLiteral(".."));
    } else if (kind == QLatin1String("session id \"../x\"")) {
        ok = ok && setValue(QStringLiteral("sessionId"), QStringLiteral("../outside"));
    } else if (kind == QLatin1String("absolute session id")) {
        // QDir::filePath() returns an absolute name unchanged, so joining this id to the assets
        // folder would not keep it inside.
        ok = ok && setValue(QStringLiteral("sessionId"), outside);
    } else if (kind == QLatin1String("empty session id")) {
        // Written as an empty JSON string, not as null: the key keeps its proper type and just the
        // value is unusable.
        ok = ok && setValue(QStringLiteral("sessionId"), QString());
    } else if (kind == QLatin1String("files named outside")) {
        ok = ok && editProject(*projectFile, [&](QJsonObject &json) {
            json.insert(QStringLiteral("thumbnailPath"), outside + QStringLiteral("/thumb.jpg"));
            json.insert(QStringLiteral("audioPath"), outside + QStringLiteral("/audio.m4a"));
            // From project/assets/s three steps up lead past s, assets and project to the common
            // root, and from there into outside/x.srt.
            json.insert(QStringLiteral("subtitle"), QJsonObject{ { QStringLiteral("enabled"), true },
                                                                 { QStringLiteral("srtPath"), QStringLiteral("../../../outside/x.srt") } });
        });
    } else if (kind == QLatin1String("huge numbers")) {
        // 1e300 and 1e30 exceed the 64-bit integer range (about 9.2e18) and 1e12 exceeds the
        // 32-bit one, so a bare cast to such a type would be undefined. The row still expects the
        // project to load.
        ok = ok && editProject(*projectFile, [](QJsonObject &json) {
            json.insert(QStringLiteral("duration"), 1e300);
            json.insert(QStringLiteral("frameRate"), 1e12);
            json.insert(QStringLiteral("canvasPadding"), -1e300);
            json.insert(QStringLiteral("canvasSize"), QJsonObject{ { QStringLiteral("width"), 1e30 }, { QStringLiteral("height"), -1e30 } });
            json.insert(QStringLiteral("slices"), QJsonArray{ QJsonObject{ { QStringLiteral("id"), QStringLiteral("v") },
                                                                           { QStringLiteral("startMs"), -1e300 },
                                                                           { QStringLiteral("endMs"), 1e300 },
                                                                           { QStringLiteral("speed"), 1e300 } } });
        });
    } else if (kind == QLatin1String("wrong JSON types")) {
        // Each value has another JSON type than a project normally holds there, for example a
        // string where the template has the subtitle object. Loading is expected to succeed all
        // the same.
        ok = ok && editProject(*projectFile, [](QJsonObject &json) {
            json.insert(QStringLiteral("subtitle"), QStringLiteral("subtitles.srt"));
            json.insert(QStringLiteral("slices"), QJsonObject{ { QStringLiteral("0"), 1 } });
            json.insert(QStringLiteral("layerVideoPaths"), QJsonArray{ QStringLiteral("/etc/passwd") });
            json.insert(QStringLiteral("thumbnailPath"), QJsonObject{ { QStringLiteral("path"), QStringLiteral("/") } });
            json.insert(QStringLiteral("canvasSize"), QStringLiteral("1920x1080"));
        });
    } else if (kind == QLatin1String("session id of the wrong type")) {
        ok = ok && setValue(QStringLiteral("sessionId"), QJsonArray{ QStringLiteral("..") });
    }
    // Comes last, because each file written or folder moved above sets fresh times. With the tree
    // a day old, even a rewrite with identical bytes changes its entry.
    return ok && ageTree(outside);
}

void TestHostileProjects::touchesNothingOutside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    // The result expected from both RecordMetadata::load() and ExportController::load().
    QTest::addColumn<bool>("loads");

    const QList<QPair<QString, bool>> kinds = {
        { QStringLiteral("plain project"), true },
        { QStringLiteral("assets folder linked outside"), true },
        { QStringLiteral("session folder linked outside"), true },
        { QStringLiteral("broken link named like the export"), true },
        { QStringLiteral("session id \"..\""), false },
        { QStringLiteral("session id \"../x\""), false },
        { QStringLiteral("absolute session id"), false },
        { QStringLiteral("empty session id"), false },
        { QStringLiteral("session id of the wrong type"), false },
        { QStringLiteral("files named outside"), true },
        { QStringLiteral("huge numbers"), true },
        { QStringLiteral("wrong JSON types"), true },
    };
    // Five operations times twelve kinds give 60 rows, named like "save: plain project". "load"
    // has no branch in the test: the loading that every row does is all it needs.
    for (const QString operation : { "load", "save", "remove", "subtitle edit", "export" })
        for (const auto &[kind, loads] : kinds)
            QTest::newRow(qPrintable(operation + QStringLiteral(": ") + kind)) << kind << operation << loads;
}

void TestHostileProjects::touchesNothingOutside()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(bool, loads);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString project = root.filePath(QStringLiteral("project"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QString projectFile;
    QVERIFY(prepare(kind, project, outside, &projectFile));
    // Taken after prepare() and before the first load, so that loading is covered too.
    const QStringList outsideBefore = snapshot(outside);
    // The control row: here the operations have to succeed. Without it, code that refused
    // everything would pass.
    const bool plain = kind == QLatin1String("plain project");

    RecordMetadata meta;
    QCOMPARE(meta.load(projectFile), loads);
    // The rows with a linked folder are exempt, since their asset path really leads out of the
    // project; they may load, but nothing is claimed about holdsPath().
    if (loads)
        QVERIFY(meta.holdsPath(meta.assetPath()) || kind.contains(QLatin1String("linked outside")));

    if (operation == QLatin1String("save") && loads) {
        meta.projectName = QStringLiteral("renamed");
        QVERIFY(meta.save());
        // A second object reads the file again, so the name compared comes from the disk and not
        // from the memory of `meta`.
        RecordMetadata reread;
        QVERIFY(reread.load(projectFile));
        QCOMPARE(reread.projectName, QStringLiteral("renamed"));
    } else if (operation == QLatin1String("remove")) {
        // Runs for refused projects as well, as it takes the path of the project file and not
        // loaded metadata.
        ProjectFilesRemover::removeProject(projectFile);
        if (plain) {
            QVERIFY(!QFileInfo::exists(projectFile));
            QVERIFY(!QFileInfo::exists(QDir(project).filePath(QStringLiteral("assets/s"))));
        }
        // A project that does not load also has to survive its removal from the history: its file
        // stays.
        if (!loads)
            QVERIFY(QFileInfo::exists(projectFile));
    } else if (operation == QLatin1String("subtitle edit") && loads) {
        SubtitleListModel subtitles;
        // Refusing the subtitles is a valid answer for a damaged project, but not for the plain
        // one.
        if (subtitles.loadForProject(&meta)) {
            // setData() may return true although the file could not be saved; the failure arrives
            // as this signal, so the spy has to exist before the edit.
            QSignalSpy failed(&subtitles, &SubtitleListModel::saveFailed);
            QVERIFY(subtitles.setData(subtitles.index(0), QStringLiteral("Edited"), SubtitleListModel::Text));
            if (failed.isEmpty())
                QVERIFY2(liesInside(subtitles.filePath(), project), qPrintable(subtitles.filePath()));
            // The template's cue says "Inside", so finding "Edited" proves the write. It is asked
            // of the plain row even if saveFailed came.
            QVERIFY(!plain || readFile(subtitles.filePath()).contains("Edited"));
        } else {
            QVERIFY(!plain);
        }
    } else if (operation == QLatin1String("export")) {
        ExportController controller(projectFile);
        QCOMPARE(controller.load(), loads);
        if (loads) {
            // Both spies are connected before startExport(), so an early signal is not missed.
            QSignalSpy finished(&controller, &ExportController::exportFinished);
            QSignalSpy failed(&controller, &ExportController::exportError);
            // The same base name as the export.mp4 link that prepare() plants in the session
            // folder.
            controller.setOutputFileName(QStringLiteral("export"));
            controller.setExportParam(ExportController::FileFormat_MP4, ExportController::Original,
                                      ExportController::Fps_10, ExportController::Quality_Low);
            controller.startExport();
            // Runs the event loop until either signal arrives, for at most 120000 ms, two minutes.
            // For a damaged project an error is as good as a finished export.
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 120000);
            if (!finished.isEmpty()) {
                // The signal's first argument is the path written. liesInside() also demands that
                // the file exists, so a reported but absent export fails.
                const QString written = finished.first().first().toString();
                QVERIFY2(liesInside(written, project), qPrintable(written));
            }
            QVERIFY(!plain || !finished.isEmpty());
        }
    }
    // The check all rows share. It compares names, kinds, link targets, contents and times, so a
    // created, deleted or rewritten entry makes the lists differ.
    QCOMPARE(snapshot(outside), outsideBefore);
}

QTEST_MAIN(TestHostileProjects)
#include "tst_hostile_projects.moc"
