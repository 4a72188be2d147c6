/*
 * Gives the window tests their surroundings: project folders on disk, a file manager on the
 * session bus, an HTTPS server, an editor lock and settings. It also reads back what other
 * programs logged when they were started. Set-up failures come back as return values, such as an
 * error text, an empty path, an empty map or false, for the test to check. The lists of requests
 * stay empty until startFileManager or startHttps has been called.
 */
#include "AppWindowsTestSupport.h"

#include "FileManagerRecorder.h"
#include "HelperHttpsServer.h"
#include "NaroSettings.h"
#include "OrvaneQmlEnum.h"
#include "ProjectInstance.h"
#include "RecordServiceAddress.h"
#include "project/ProjectResourceCheck.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDirIterator>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace {

// Creates the parent folders first and replaces an existing file; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool writeProjectFile(const QString &path, const QJsonObject &project)
{
    return writeFile(path, QJsonDocument(project).toJson());
}

} // namespace

AppWindowsTestSupport::AppWindowsTestSupport(QObject *parent)
    : QObject(parent)
{
}

AppWindowsTestSupport::~AppWindowsTestSupport()
{
    // The bus connection goes first so that no new calls come in, then the thread is stopped and
    // waited for. Only then can the object that lived in it be deleted from here.
    if (m_fileManager) {
        QDBusConnection::disconnectFromBus(QStringLiteral("app-windows-file-manager"));
        m_fileManagerThread.quit();
        m_fileManagerThread.wait();
        delete m_fileManager;
    }
}

// Returns an empty string on success, else the reason. m_fileManager is set before anything can
// fail, so the destructor also stops the thread after a failed start.
QString AppWindowsTestSupport::startFileManager()
{
    // The helper calls the service and waits for the answer, so it answers from a thread.
    m_fileManager = new FileManagerRecorder;
    m_fileManager->moveToThread(&m_fileManagerThread);
    m_fileManagerThread.start();
    // A connection with its own name, so that the destructor can close it by that name without
    // touching the shared session connection.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("app-windows-file-manager"));
    if (!bus.isConnected())
        return QStringLiteral("no session bus: ") + bus.lastError().message();
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), m_fileManager,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return QStringLiteral("cannot register the file manager: ") + bus.lastError().message();
    return {};
}

// Builds NAME/SESSION.kwtp with its files in NAME/assets/SESSION, and returns the project file's
// path or an empty string. The options projectName, missingVideo and noThumbnail vary the result.
// Each call makes a new session id, so a repeated name adds a second project to the same folder.
QString AppWindowsTestSupport::makeProject(const QString &name, const QVariantMap &options)
{
    const QDir folder(m_root.filePath(name));
    const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString assets = folder.filePath(QStringLiteral("assets/") + sessionId);
    const QString thumbnail = assets + QStringLiteral("/thumbnail.png");
    QImage picture(200, 120, QImage::Format_RGB32);
    // The remainder is taken from the unsigned hash before the cast, so the hue stays within 0 to
    // 359. The same name gives the same colour within a run.
    picture.fill(QColor::fromHsv(int(qHash(name) % 360), 160, 220));
    if (!QDir().mkpath(assets) || !picture.save(thumbnail))
        return {};
    // With missingVideo the file is left out, but the project below still names screen.mp4.
    if (!options.value(QStringLiteral("missingVideo")).toBool()
        && !writeFile(assets + QStringLiteral("/screen.mp4"), "not a real video"))
        return {};
    const QString projectPath = folder.filePath(sessionId + QStringLiteral(".kwtp"));
    const QJsonObject project{
        {QStringLiteral("version"), 1},
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("projectName"), options.value(QStringLiteral("projectName"), name).toString()},
        {QStringLiteral("thumbnailPath"),
         options.value(QStringLiteral("noThumbnail")).toBool() ? QString() : thumbnail},
        {QStringLiteral("layerVideoPaths"), QJsonObject{{QStringLiteral("screen"), QStringLiteral("screen.mp4")}}},
    };
    return writeProjectFile(projectPath, project) ? projectPath : QString();
}

// Builds a project whose session id, thumbnail path or folders lead out of its own session folder;
// kind picks the way. The sentinel file lies in a neighbouring folder, so a test can work on the
// project and then check that the file is still there. An unknown kind gives an empty map.
QVariantMap AppWindowsTestSupport::makeHostileProject(const QString &kind)
{
    const QString outside = m_root.filePath(kind + QStringLiteral("-outside"));
    const QString sentinel = outside + QStringLiteral("/sentinel.txt");
    const QDir folder(m_root.filePath(kind));
    if (!writeFile(sentinel, "must survive") || !QDir().mkpath(folder.path()))
        return {};

    QString sessionId = QStringLiteral("session");
    QString thumbnail;
    const QString assets = folder.filePath(QStringLiteral("assets"));
    if (kind == QLatin1String("sessionDotDot")) {
        // "assets/.." is the project folder itself; with the sentinel beside the project file.
        sessionId = QStringLiteral("..");
        QDir().mkpath(assets);
        // The sentinel lies outside and would not reveal that the project folder itself was
        // emptied; this file does.
        if (!writeFile(folder.filePath(QStringLiteral("keep.txt")), "must survive"))
            return {};
    } else if (kind == QLatin1String("absoluteThumbnail")) {
        QDir().mkpath(assets + QStringLiteral("/session"));
        thumbnail = sentinel;
    } else if (kind == QLatin1String("relativeOutsideThumbnail")) {
        QDir().mkpath(assets + QStringLiteral("/session"));
        // From assets/session the three steps up lead to assets, to the project folder and to
        // m_root, where the "-outside" folder lies. The session folder is created above so that
        // the path can be resolved on disk.
        thumbnail = QStringLiteral("assets/session/../../../") + kind + QStringLiteral("-outside/sentinel.txt");
    } else if (kind == QLatin1String("linkedSessionFolder")) {
        QDir().mkpath(assets);
        // The thumbnail path looks as if it lay under assets, but the link makes it resolve to the
        // sentinel.
        QFile::link(outside, assets + QStringLiteral("/session"));
        thumbnail = assets + QStringLiteral("/session/sentinel.txt");
    } else if (kind == QLatin1String("linkedAssetsFolder")) {
        // The whole assets folder is a link here, so assets/session is really a folder outside,
        // with a sentinel of its own. Assets must not exist beforehand, or the link could not be
        // made.
        QDir().mkpath(outside + QStringLiteral("/session"));
        writeFile(outside + QStringLiteral("/session/sentinel.txt"), "must survive");
        QFile::link(outside, assets);
    } else if (kind == QLatin1String("linkedThumbnail")) {
        QDir().mkpath(assets + QStringLiteral("/session"));
        thumbnail = assets + QStringLiteral("/session/thumbnail.png");
        // An ordinary session folder in which only the thumbnail is a link; the target comes
        // first, the link's name second.
        QFile::link(sentinel, thumbnail);
    } else if (kind == QLatin1String("linkInsideSession")) {
        QDir().mkpath(assets + QStringLiteral("/session"));
        // A recursive removal that followed this link would reach the sentinel; one that removes
        // the link itself would not.
        QFile::link(outside, assets + QStringLiteral("/session/outside"));
    } else {
        return {};
    }
    const QString projectPath = folder.filePath(QStringLiteral("hostile.kwtp"));
    const QJsonObject project{{QStringLiteral("version"), 1},
                              {QStringLiteral("sessionId"), sessionId},
                              {QStringLiteral("projectName"), kind},
                              {QStringLiteral("thumbnailPath"), thumbnail}};
    if (!writeProjectFile(projectPath, project))
        return {};
    return {{QStringLiteral("projectPath"), projectPath},
            {QStringLiteral("sentinel"), sentinel},
            {QStringLiteral("outsideFolder"), outside}};
}

bool AppWindowsTestSupport::exists(const QString &path) const
{
    // QFileInfo::exists follows links and is false for one whose target is gone; the second test
    // counts such a link as present.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Lists paths relative to the folder, hidden entries and broken links included. Links to folders
// are listed but not entered.
QStringList AppWindowsTestSupport::listTree(const QString &folder) const
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    // The iterator gives no fixed order, so sorting is what makes two lists comparable.
    entries.sort();
    return entries;
}

bool AppWindowsTestSupport::checkResources(const QString &projectPath) const
{
    return checkProjectResourceFiles(projectPath);
}

// Listens on the local server name that ProjectInstance derives from the path, so the project
// looks open in an editor. One project is held at a time: a new call lets go of the former.
bool AppWindowsTestSupport::holdEditorLock(const QString &projectPath)
{
    m_editorLock.close();
    const QString name = ProjectInstance::serverName(projectPath);
    // A socket file left by a process that crashed would make listen() fail.
    QLocalServer::removeServer(name);
    return m_editorLock.listen(name);
}

void AppWindowsTestSupport::releaseEditorLock()
{
    m_editorLock.close();
}

QString AppWindowsTestSupport::editorLogPath() const
{
    return qEnvironmentVariable("VELREC_STUB_EDITOR_LOG");
}

QString AppWindowsTestSupport::runtimeRecordServiceUrl() const
{
    const QString url = RecordServiceAddress::url();
    // The slash at the end matters: with a runtime folder /run/user/100, an address under
    // /run/user/1000 would otherwise pass too. An address elsewhere gives an empty string.
    return url.startsWith(QStringLiteral("local:") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')) ? url : QString();
}

// Returns one list of lines for each start, with blank lines as separators: "a", "b", blank, "c",
// blank gives [a, b] and [c]. A missing log means no starts.
QVariantList AppWindowsTestSupport::editorStarts() const
{
    QVariantList starts;
    QFile log(editorLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return starts;
    QStringList current;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            // Guards against empty entries from several blank lines in a row or the end of the
            // text.
            if (!current.isEmpty())
                starts.append(current);
            current.clear();
        } else {
            current.append(line);
        }
    }
    return starts;
}

// Sets or removes the right to execute the editor program beside this one. The change stays on
// disk, so a test that takes the right away has to give it back.
void AppWindowsTestSupport::setEditorRunnable(bool runnable)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/VelRecorderEditUI");
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (runnable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(program, permissions);
}

QStringList AppWindowsTestSupport::fileManagerRequests() const
{
    return m_fileManager ? m_fileManager->received() : QStringList();
}

QString AppWindowsTestSupport::startHttps()
{
    // The server is created once; later calls keep the existing one.
    if (m_https)
        return {};
    m_https = std::make_unique<HelperHttpsServer>();
    return m_https->start();
}

bool AppWindowsTestSupport::serve(const QString &name, const QString &content)
{
    return m_https && m_https->serve(name, content.toUtf8());
}

QString AppWindowsTestSupport::httpsUrl(const QString &pathAndQuery) const
{
    return m_https ? m_https->url(pathAndQuery) : QString();
}

QVariantList AppWindowsTestSupport::httpsRequests() const
{
    QVariantList list;
    if (m_https) {
        for (const QJsonObject &request : m_https->requests())
            list.append(request.toVariantMap());
    }
    return list;
}

void AppWindowsTestSupport::setSetting(const QString &key, const QVariant &value)
{
    NaroSettings::instance()->setValue(key, value);
}

QString AppWindowsTestSupport::settingsFileText() const
{
    // Reads the file itself rather than asking for values, so it shows what has actually been
    // written.
    QFile file(NaroSettings::instance()->settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts this same test program again as a child, so that a crash there does not end the test. The
// output holds standard output and standard error together.
QVariantMap AppWindowsTestSupport::runAboutChild(const QString &keys)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The dump writer beside this program is a copy: it finds its libraries through the path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(VELREC_BIN_DIR));
    // Names the same file that reportProgramStarts reads.
    environment.insert(QStringLiteral("VELREC_STUB_REPORT_LOG"), reportProgramLogPath());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--about-child"), keys});
    // Waits for up to 60 seconds. When finished is false, the exit values say nothing about the
    // child's end, and destroying the QProcess kills it.
    const bool finished = child.waitForFinished(60000);
    return {{QStringLiteral("finished"), finished},
            {QStringLiteral("crashed"), child.exitStatus() == QProcess::CrashExit},
            {QStringLiteral("exitCode"), child.exitCode()},
            {QStringLiteral("output"), QString::fromUtf8(child.readAll())}};
}

// Each entry is a Qt::Key number and is sent as a press and a release, in list order.
void AppWindowsTestSupport::typeKeys(QQuickWindow *window, const QVariantList &keys) const
{
    for (const QVariant &key : keys)
        QTest::keyClick(window, Qt::Key(key.toInt()));
}

QString AppWindowsTestSupport::reportProgramLogPath() const
{
    return m_root.filePath(QStringLiteral("report-program.log"));
}

QStringList AppWindowsTestSupport::reportProgramStarts() const
{
    QFile log(reportProgramLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // One entry for each non-empty line; a log that cannot be opened gives an empty list.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList AppWindowsTestSupport::crashReports() const
{
    const QDir logs(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                    + QStringLiteral("/Tarvoli/Recorder/OrvaneLogs"));
    // entryList returns bare names, so the folder is put back in front of each.
    QStringList reports;
    for (const QString &name : logs.entryList({QStringLiteral("crash_*.txt")}, QDir::Files))
        reports.append(logs.filePath(name));
    return reports;
}

// Saves the window's picture as NAME.png in the output folder, or under the temporary folder when
// the variable is unset. A null window, a wait that runs out or a failed save gives false.
bool AppWindowsTestSupport::grab(QQuickWindow *window, const QString &name) const
{
    if (!window)
        return false;
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR", QDir::tempPath())
                           + QStringLiteral("/app-windows");
    QDir().mkpath(folder);
    // A window just shown has no size inside until the server has mapped it: grabbed at once,
    // it would show its content laid out at nothing, which the screen never does.
    if (!QTest::qWaitForWindowExposed(window)
        || !QTest::qWaitFor([window] { return window->contentItem()->size() == window->size(); }))
        return false;
    return window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

