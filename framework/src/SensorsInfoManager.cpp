/*
 * Prepares one analytics client for the process and ends it again. The constructor does the work
 * in a fixed order: it finds the server address and the distinct id, initialises the client, then
 * sets CA file, login and super properties, and finally stages the install profile. The static
 * helpers find folders and files, and readIniValue reads the address from the configuration. If
 * the client refuses its options, the constructor stops early and the client ignores the records
 * handed to it later.
 */
#include "SensorsInfoManager.h"

#include "SensorsClient.h"
#include "UserId.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUuid>

namespace {
const QString kCaFileName = QStringLiteral("cacert.pem");

QString architectureWord()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch == QLatin1String("x86_64") ? QStringLiteral("x64") : arch;
}
} // namespace

// Returns the first match, so a later duplicate of the key is not seen. A file that cannot be
// opened, a missing key and an empty value all give an empty string.
QString readIniValue(const QString &path, const QString &group, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The encoding is detected from the start of the data, such as a byte order mark; when nothing
    // is recognised the text is read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    const QString wantedSection = QLatin1Char('[') + group + QLatin1Char(']');
    bool inSection = false;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        QString line = rawLine.trimmed();
        // U+FEFF is not white space, so trimmed leaves it in place. Left there, it would keep a
        // header on the first line from being recognised.
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // Every header decides anew whether the lines after it count, so a group that appears
        // twice is searched in both places.
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first equals sign separates, so "url = a=b" gives "a=b". A line that starts
        // with one has no key and is skipped.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals >= 1 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

SensorsInfoManager::SensorsInfoManager(const QString &oem, const QString &build, const QString &configPath,
                                       const AnalyticsSettings &settings)
    : m_settings(settings)
    , m_client(std::make_shared<SensorsClient>())
{
    // The default stays in force unless the configuration file exists and holds a non-empty url.
    serverUrl = settings.defaultServerUrl();
    stagingFile = dataFolder() + QStringLiteral("/sensors_staging.txt");

    const QString path = resolveConfigPath(configPath);
    if (path != configPath)
        qDebug() << "[SensorsInfoManager] Resolved config path:" << path;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qWarning() << "[SensorsInfoManager] Config file not found, fallback to default serverUrl. inputPath=" << configPath;
    } else {
        const QString url = readIniValue(path, QStringLiteral("SenSors"), QStringLiteral("url"));
        if (url.isEmpty())
            qWarning() << "[SensorsInfoManager] Empty SenSors/url in config:" << path;
        else
            serverUrl = url;
    }

    distinctId = loadDistinctId();

    SensorsClient::Options options;
    options.stagingFile = stagingFile;
    options.serverUrl = serverUrl;
    options.distinctId = distinctId;
    options.isLoginId = isLoginId;
    options.maxStagingRecords = maxStagingRecords;
    // m_client exists even after a failed init, so client() can still be used; it just stays
    // uninitialised and drops records.
    if (!m_client->init(options)) {
        qWarning() << "[SensorsInfoManager] SDK Init failed:" << stagingFile << SensorsClient::urlForLog(serverUrl)
                   << distinctId;
        return;
    }

    // A file named in the settings wins over one found beside the program. If both are missing the
    // path stays empty, and the client leaves libcurl's own choice of CA store.
    QString caFile = settings.caFile;
    if (caFile.isEmpty()) {
        const QString folder = caFolder();
        if (!folder.isEmpty())
            caFile = folder + QLatin1Char('/') + kCaFileName;
    }
    m_client->setCaFile(caFile);
    m_client->setRecordLogging(true);
    // Has to come before the profile records below, because stage copies the login id into a
    // record at the moment it is staged.
    m_client->login(distinctId);

    const QLocale locale = QLocale::system();
    const QString territory = QLocale::territoryToString(locale.territory());
    const QString language = QLocale::languageToString(locale.language());
    const QString osText = osVersionText();
    SensorsProperties super;
    super.setString(QStringLiteral("p_line"), QStringLiteral("VRX"));
    super.setString(QStringLiteral("p_os"), QStringLiteral("Linux"));
    super.setString(QStringLiteral("p_line_version"), QStringLiteral("Linux %1").arg(build));
    super.setString(QStringLiteral("p_os_version"), osText);
    super.setString(QStringLiteral("e_country"), territory);
    super.setString(QStringLiteral("p_version_build"), build);
    super.setString(QStringLiteral("p_language"), language);
    super.setString(QStringLiteral("p_channel"), oem.isEmpty() ? QStringLiteral("free") : oem);
    super.setString(QStringLiteral("p_arch"), architectureWord());
    m_client->registerSuperProperties(super);

    // These calls only stage records; they leave with the next flush. Super properties are merged
    // by track alone, so profile records do not carry them.
    m_client->profileSet(QStringLiteral("u_install_os"), osText);
    m_client->profileSet(QStringLiteral("u_install_country"), territory);
    m_client->profileSet(QStringLiteral("u_install_product_name"), QStringLiteral("Orvane"));
    m_client->profileSet(QStringLiteral("u_install_language"), language);
    m_client->profileSet(QStringLiteral("u_install_version"), QCoreApplication::applicationVersion());

    qDebug() << "[SensorsInfoManager] Initialized" << "distinctId:" << distinctId
             << "serverUrl:" << SensorsClient::urlForLog(serverUrl)
             << "pemDir:" << (caFile.isEmpty() ? QStringLiteral("(system store)") : QFileInfo(caFile).absolutePath())
             << "stagingFile:" << stagingFile;
}

SensorsInfoManager::~SensorsInfoManager() = default;

// The flush must come first, since the client refuses to upload once it is shut down. It runs on
// the calling thread, which waits for an upload already in progress and then for its own.
void SensorsInfoManager::shutdown(bool flush)
{
    if (flush)
        m_client->flush();
    m_client->shutdown();
    qDebug() << "[SensorsInfoManager] Shutdown";
}

QString SensorsInfoManager::osVersionText()
{
    return QStringLiteral("%1 %2 (%3)").arg(QSysInfo::prettyProductName(), architectureWord(), QSysInfo::kernelVersion());
}

// Creates the folder if needed, because neither the staging file nor the id file could be written
// into a missing one.
QString SensorsInfoManager::dataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    QDir().mkpath(folder);
    return folder;
}

// The first folder with the file wins. For a program in /opt/x/bin the order is /opt/x/bin,
// /opt/x/Resources, /opt/Resources.
QString SensorsInfoManager::caFolder()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates{programDir, QDir::cleanPath(programDir + QStringLiteral("/../Resources")),
                                 QDir::cleanPath(programDir + QStringLiteral("/../../Resources"))};
    for (const QString &folder : candidates) {
        const QString file = folder + QLatin1Char('/') + kCaFileName;
        if (QFileInfo(file).isFile()) {
            qDebug() << "[SensorsInfoManager] Found cacert.pem at:" << file;
            return folder;
        }
    }
    // The distribution keeps the system's store current; it is the better default.
    qDebug() << "[SensorsInfoManager] cacert.pem not found, using the system's CA store";
    return {};
}

// An existing configPath wins, then the file beside the program. If neither exists the input comes
// back unchanged, and the constructor's own check reports it.
QString SensorsInfoManager::resolveConfigPath(const QString &configPath)
{
    if (!configPath.isEmpty() && QFileInfo::exists(configPath))
        return configPath;
    const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/AliyunConfig.ini"));
    return QFileInfo::exists(beside) ? beside : configPath;
}

// Tries the user id from the library, then the id stored by an earlier run, then a new UUID. The
// result is not empty on any of these paths, which matters because the client's init refuses an
// empty distinct id.
QString SensorsInfoManager::loadDistinctId() const
{
    const QString userId = readUserId(m_settings.userIdLibrary).trimmed();
    if (!userId.isEmpty() && userId != QLatin1String("UNKNOWN"))
        return userId;

    const QString path = dataFolder() + QStringLiteral("/sensors_distinct_id.txt");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString stored = QString::fromUtf8(file.readAll()).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSaveFile out(path);
    // The conditions run in order and stop at the first failure, so commit is reached only after a
    // successful write. If saving fails, the new id still serves this run, but the next run will
    // not find it.
    if (!out.open(QIODevice::WriteOnly) || out.write(fresh.toUtf8()) < 0 || !out.commit())
        qWarning() << "[SensorsInfoManager] Failed to persist distinct id:" << out.errorString();
    return fresh;
}
