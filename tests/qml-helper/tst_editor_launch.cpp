// The editor started for a project through the helper, probed while it holds its lock and after
// it has gone, with the real editor program.
#include "QmlHelper.h"
#include "helper/EditorLauncher.h"
#include "COrvaneApplication.h"
#include "ProjectInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestEditorLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void argumentsCarryTheNormalisedPath();
    void launchedEditorIsFoundUnderEverySpelling();
    void missingEditorStartsNothing();
    void probeCostWithManyEditorLocks();

private:
    static bool writeProject(const QString &path);
    static bool isZombie(qint64 pid);

    QTemporaryDir m_dir;
};

// A detached process whose parent is gone may stay a zombie where nothing reaps orphans.
bool TestEditorLaunch::isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

bool TestEditorLaunch::writeProject(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("{\n    \"version\": \"1.0\"\n}\n") > 0;
}

void TestEditorLaunch::initTestCase()
{
    // The editor's names: its lock folder is the one the probe derives.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QVERIFY(m_dir.isValid());
}

void TestEditorLaunch::argumentsCarryTheNormalisedPath()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Mes projets/été")));
    const QString project = m_dir.filePath(QStringLiteral("Mes projets/été/Demo.kwtp"));
    QVERIFY(writeProject(project));
    const QString canonical = QFileInfo(project).canonicalFilePath();
    QCOMPARE(EditorLauncher::arguments(m_dir.filePath(QStringLiteral("Mes projets/./été/../été/Demo.kwtp")),
                                       QStringLiteral("local:recordservice"), false),
             QStringList({QStringLiteral("--project"), canonical, QStringLiteral("--server"),
                          QStringLiteral("local:recordservice")}));
    QCOMPARE(EditorLauncher::arguments(project, QStringLiteral("local:x"), true).last(), QStringLiteral("--debug"));
    // Letter case is kept: another case is another file on Linux.
    QVERIFY(ProjectInstance::normalizedPath(m_dir.filePath(QStringLiteral("Mes projets/été/demo.kwtp")))
                .endsWith(QStringLiteral("/demo.kwtp")));
    QVERIFY(ProjectInstance::serverName(project)
            != ProjectInstance::serverName(m_dir.filePath(QStringLiteral("Mes projets/été/demo.kwtp"))));
    // The recorder's own lock never passes for an editor's.
    QVERIFY(ProjectInstance::serverName(project)
            != COrvaneApplication::serverNameForLockPath(COrvaneApplication::lockPathForKey(QString())));
}

void TestEditorLaunch::launchedEditorIsFoundUnderEverySpelling()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("rec 1")));
    const QString project = m_dir.filePath(QStringLiteral("rec 1/项目.kwtp"));
    QVERIFY(writeProject(project));
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("rec 1")), m_dir.filePath(QStringLiteral("alias"))));
    QVERIFY(!EditorLauncher::isProjectEditing(project));

    qint64 editor = 0;
    QVERIFY(EditorLauncher::launch(QStringLiteral(VELREC_EDITOR_PROGRAM), project, QStringLiteral("local:recordservice"),
                                   &editor));
    const auto endEditor = qScopeGuard([editor] { ::kill(pid_t(editor), SIGKILL); });
    // The editor takes its lock while it starts.
    QTRY_VERIFY_WITH_TIMEOUT(EditorLauncher::isProjectEditing(project), 60000);

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.filePath(QStringLiteral("rec 1"))));
    const QStringList spellings = {
        QStringLiteral("./项目.kwtp"),
        m_dir.filePath(QStringLiteral("rec 1/../rec 1/项目.kwtp")),
        m_dir.filePath(QStringLiteral("alias/项目.kwtp")),
        project + QLatin1Char('/'),
    };
    for (const QString &spelling : spellings)
        QVERIFY2(EditorLauncher::isProjectEditing(spelling), qPrintable(spelling));
    QVERIFY(QDir::setCurrent(previous));

    // Another file in the same folder is not open.
    QVERIFY(!EditorLauncher::isProjectEditing(m_dir.filePath(QStringLiteral("rec 1/other.kwtp"))));

    // A second editor for the same project ends by itself; the launch still reports the start.
    qint64 second = 0;
    QVERIFY(EditorLauncher::launch(QStringLiteral(VELREC_EDITOR_PROGRAM), spellings.at(1),
                                   QStringLiteral("local:recordservice"), &second));
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(second), 0) != 0 || isZombie(second), 30000);

    // The editor ends; the probe then says no.
    QCOMPARE(::kill(pid_t(editor), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!EditorLauncher::isProjectEditing(project), 30000);
}

void TestEditorLaunch::missingEditorStartsNothing()
{
    const QString project = m_dir.filePath(QStringLiteral("missing-editor.kwtp"));
    QVERIFY(writeProject(project));
    const QString missing = m_dir.filePath(QStringLiteral("no-bin/VelRecorderEditUI"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[QmlHelper] Editor not found: %1").arg(missing)));
    QVERIFY(!EditorLauncher::launch(missing, project, QStringLiteral("local:recordservice")));

    // Through the helper: no editor beside the test program.
    QmlHelper helper;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[QmlHelper\\] Editor not found: .*/VelRecorderEditUI$")));
    QVERIFY(!helper.launchEditor(project));
    QVERIFY(!helper.isProjectEditing(project));
    QVERIFY(!helper.isProjectEditing(QString()));
}

void TestEditorLaunch::probeCostWithManyEditorLocks()
{
    // Fifty editors' servers: the probe connects to one name, so it costs the same as with one.
    QList<QLocalServer *> servers;
    QStringList projects;
    for (int i = 0; i < 50; ++i) {
        const QString project = m_dir.filePath(QStringLiteral("many/p%1.kwtp").arg(i));
        QDir().mkpath(QFileInfo(project).path());
        QVERIFY(writeProject(project));
        auto *server = new QLocalServer(this);
        QVERIFY(server->listen(ProjectInstance::serverName(project)));
        servers.append(server);
        projects.append(project);
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString &project : projects)
        QVERIFY(EditorLauncher::isProjectEditing(project));
    QVERIFY(!EditorLauncher::isProjectEditing(m_dir.filePath(QStringLiteral("many/none.kwtp"))));
    qInfo("isProjectEditing with 50 editor locks: %.2f ms per probe", double(timer.nsecsElapsed()) / 51 / 1e6);
    qDeleteAll(servers);
}

QTEST_MAIN(TestEditorLaunch)
#include "tst_editor_launch.moc"
