/*
 * Holds the user's options in members, filled from ini files at construction and compared with
 * them again whenever a watched file changes. A setter changes the member, stores the value and
 * then emits its signal; a reload does the same without storing. Two QSettings objects are used,
 * one for the options and one for the language code, and both normally open the same
 * OrvaneSettings.ini in the config folder. They differ only while an old file beside the program
 * could not be copied there. Temporary values live in a separate map that is not saved.
 */
#include "NaroSettings.h"

#include "AnalyticsSettings.h"
#include "Languages.h"
#include "OutputFolders.h"
#include "UserId.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

const QString NaroSettings::kDefaultSystemValuesPath = QStringLiteral("/etc/xdg/Tarvoli/Recorder.ini");

// One default per key, shared by the load and the reload: a missing resolution is "Original" (0).
const QList<NaroSettings::BoolOption> &NaroSettings::boolOptions()
{
    // A row joins a key and its default to the member it fills and the signal that reports a
    // change. Load and reload both walk these rows, so an option added here is covered by both.
    static const QList<BoolOption> options = {
        {"Record/hideDesktopIcons", false, &NaroSettings::m_hideDesktopIcons, &NaroSettings::hideDesktopIconsChanged},
        {"Record/hideTaskbar", false, &NaroSettings::m_hideTaskbar, &NaroSettings::hideTaskbarChanged},
        {"Record/autoZoomEffects", true, &NaroSettings::m_autoZoomEffects, &NaroSettings::autoZoomEffectsChanged},
    };
    return options;
}

const QList<NaroSettings::IntOption> &NaroSettings::intOptions()
{
    // The default applies only to a missing key. A stored text that is not a number goes through
    // toInt() and becomes 0, even where the default is 1 or 2.
    static const QList<IntOption> options = {
        {"Record/recordingQuality", 1, &NaroSettings::m_recordingQuality, &NaroSettings::recordingQualityChanged},
        {"Record/recordingCountdown", 2, &NaroSettings::m_recordingCountdown, &NaroSettings::recordingCountdownChanged},
        {"Export/exportFormat", 0, &NaroSettings::m_exportFormat, &NaroSettings::exportFormatChanged},
        {"Export/exportResolution", 0, &NaroSettings::m_exportResolution, &NaroSettings::exportResolutionChanged},
        {"Export/exportFrameRate", 0, &NaroSettings::m_exportFrameRate, &NaroSettings::exportFrameRateChanged},
        {"Export/exportQuality", 1, &NaroSettings::m_exportQuality, &NaroSettings::exportQualityChanged},
    };
    return options;
}

// The first call fixes the program folder, so it must come after the application object exists.
NaroSettings *NaroSettings::instance()
{
    static NaroSettings settings(QCoreApplication::applicationDirPath());
    return &settings;
}

NaroSettings::NaroSettings(const QString &programDir, QObject *parent)
    : QObject(parent)
    , m_programDir(programDir)
{
    m_settings = new QSettings(settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings), QSettings::IniFormat, this);
    m_naroSettings = new QSettings(settingsFilePath(OrvaneQmlEnum::ESettingsFileNaroSettings), QSettings::IniFormat, this);

    // Keyed by the type that languageTypeFromCode() returns. Unknown codes come back as English,
    // so the English entry also serves them.
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageChineseSimp, QStringLiteral("zh_CN.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageChineseTrad, QStringLiteral("zh_TW.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageFrench, QStringLiteral("fr_FR.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageItalian, QStringLiteral("it_IT.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageJapanese, QStringLiteral("ja_JP.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageKorean, QStringLiteral("ko_KR.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguagePortuguese, QStringLiteral("pt_PT.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageEnglish, QStringLiteral("en_US.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageSpanish, QStringLiteral("es_ES.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageGerman, QStringLiteral("de_DE.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageTurkish, QStringLiteral("tr_TR.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguageArabic, QStringLiteral("ar_AR.qm"));
    m_languageFiles.insert(OrvaneQmlEnum::ELanguagePolish, QStringLiteral("pl_PL.qm"));

    // Reads both settings objects and picks a translation from m_languageFiles, so all three must
    // be ready by now.
    loadValues();

    m_watcher = new QFileSystemWatcher(this);
    watchIfExisting(settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &NaroSettings::reloadFromFile);
    // Usually the same path as above and then skipped as already watched; it adds a second file
    // only when the old location is still in use.
    watchIfExisting(settingsFilePath(OrvaneQmlEnum::ESettingsFileNaroSettings));
}

NaroSettings::~NaroSettings()
{
    qDebug() << "NaroSettings::~NaroSettings";
    // The instance() object is a static and can outlive the application, hence the test. The
    // translator has no parent, so it is deleted here.
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
}

// With create false this only names the folder, which may not exist.
QString NaroSettings::configFolder(bool create) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (create && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return folder;
}

QString NaroSettings::resourcesFolder() const
{
    return m_programDir + QStringLiteral("/../Resources/");
}

// Despite being const, this can move a file. An existing new file wins and the old one is left
// alone; with neither file present the new path is returned. Only a lone old file is copied, and
// it is removed after the copy succeeded, so a failed copy loses nothing and the old path stays in
// use.
QString NaroSettings::migratedNaroSettingsPath() const
{
    const QString newPath = configFolder(true) + QStringLiteral("/OrvaneSettings.ini");
    const QString oldPath = m_programDir + QStringLiteral("/OrvaneSettings.ini");
    if (QFileInfo::exists(newPath) || !QFileInfo::exists(oldPath))
        return newPath;
    if (QFile::copy(oldPath, newPath)) {
        QFile::remove(oldPath);
        return newPath;
    }
    qWarning() << "[Config] 迁移配置文件失败，保留原路径" << oldPath;
    return oldPath;
}

// More than a lookup: some types create their folder or run the migration on the way. The unknown
// type gives the config folder itself, and a number outside the enum gives the "Other" file.
QString NaroSettings::settingsFilePath(int type) const
{
    switch (type) {
    case OrvaneQmlEnum::ESettingsFileUnknown:
        return configFolder(true);
    case OrvaneQmlEnum::ESettingsFileSetup:
        return configFolder(false) + QStringLiteral("/OrvaneSetup.ini");
    case OrvaneQmlEnum::ESettingsFileSettings:
        return configFolder(false) + QStringLiteral("/OrvaneSettings.ini");
    case OrvaneQmlEnum::ESettingsFileNaroSettings:
        return migratedNaroSettingsPath();
    case OrvaneQmlEnum::ESettingsFileLocalAppdata:
        return configFolder(false);
    case OrvaneQmlEnum::ESettingsFileDownloadConfig:
        return m_programDir + QStringLiteral("/download.ini");
    case OrvaneQmlEnum::ESettingsFileOrvane:
        return m_programDir + QStringLiteral("/orvane.ini");
    case OrvaneQmlEnum::ESettingsFileResources: {
        const QString folder = resourcesFolder();
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
        // Ends with a slash, unlike the config folder, so callers append a name directly.
        return folder;
    }
    default:
        return configFolder(false) + QStringLiteral("/OrvaneSettingsOther.ini");
    }
}

// The file is opened anew on each call. A missing file and a missing name both give an invalid
// value, which the callers here turn into an empty string. Names without a section, such as "OEM",
// are read from the [General] section of the ini file.
QVariant NaroSettings::readRegistryValue(const QString &name)
{
    const QByteArray overridden = qgetenv(kSystemValuesEnv);
    // An empty variable counts as unset and leaves the default path in force.
    const QString path = overridden.isEmpty() ? kDefaultSystemValuesPath : QString::fromLocal8Bit(overridden);
    if (!QFileInfo::exists(path))
        return {};
    const QSettings system(path, QSettings::IniFormat);
    return system.value(name);
}

QString NaroSettings::readOemValue()
{
    return readRegistryValue(QStringLiteral("OEM")).toString();
}

QString NaroSettings::currentInstallLanguage() const
{
    return readRegistryValue(QStringLiteral("Language")).toString();
}

void NaroSettings::loadValues()
{
    // All three fallbacks start from the default folder, not from the stored outputDir, so moving
    // the recordings does not move the exports or the models. No change signals are sent from this
    // method.
    const QString def = defaultOutputDir();
    m_outputDir = value(QStringLiteral("Record/outputDir"), def).toString();
    m_exportedDir = value(QStringLiteral("Record/exportedDir"), def + QStringLiteral("/Exported")).toString();
    m_aiModelDir = value(QStringLiteral("Record/aiModelDir"), def + QStringLiteral("/AIModels")).toString();

    for (const BoolOption &option : boolOptions())
        this->*option.member = valueBool(QString::fromLatin1(option.key), option.defaultValue);
    for (const IntOption &option : intOptions())
        this->*option.member = value(QString::fromLatin1(option.key), option.defaultValue).toInt();

    m_currentLanguageCode = naroValue(QStringLiteral("currentLanguageCode")).toString();
    if (m_currentLanguageCode.isEmpty()) {
        // Without a saved code the installer's language decides: "French" gives the type and then
        // "fr", while a missing or unknown name gives "en". The result is not written back, so the
        // next start derives it again.
        const QString code = languageCodeFromType(languageTypeFromName(currentInstallLanguage()));
        m_currentLanguageCode = code.isEmpty() ? QStringLiteral("en") : code;
    }
    loadTranslation();
}

// The watcher drops a path when its file is removed or replaced, so the path is offered again
// after each change. The first test keeps a path that is still watched from being added twice.
void NaroSettings::watchIfExisting(const QString &path)
{
    if (!m_watcher->files().contains(path) && QFileInfo::exists(path))
        m_watcher->addPath(path);
}

// Only values that differ from the members are signalled. A write by one of the setters also
// changes the file, but its member already holds the new value, so the reload that follows stays
// silent.
void NaroSettings::reloadFromFile()
{
    if (!m_settings)
        return;
    m_settings->sync();
    // Saving can replace the file, which ends the watch; without this call later changes would go
    // unnoticed.
    watchIfExisting(settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings));
    if (m_naroSettings) {
        m_naroSettings->sync();
        watchIfExisting(m_naroSettings->fileName());
    }

    const QString code = naroValue(QStringLiteral("currentLanguageCode")).toString();
    // A missing or empty code keeps the current language. The translation is switched before the
    // signal, so handlers already get the new texts.
    if (!code.isEmpty() && code != m_currentLanguageCode) {
        m_currentLanguageCode = code;
        loadTranslation();
        emit currentLanguageCodeChanged();
    }

    // A key that was deleted from the file counts as a change back to its default. The member is
    // set before the signal, because handlers read it through the getter.
    for (const BoolOption &option : boolOptions()) {
        const bool read = valueBool(QString::fromLatin1(option.key), option.defaultValue);
        if (read != this->*option.member) {
            this->*option.member = read;
            emit(this->*option.changed)();
        }
    }
    for (const IntOption &option : intOptions()) {
        const int read = value(QString::fromLatin1(option.key), option.defaultValue).toInt();
        if (read != this->*option.member) {
            this->*option.member = read;
            emit(this->*option.changed)();
        }
    }

    const QString def = defaultOutputDir();
    // These fallbacks depend on defaultOutputDir(), so the table is built on each reload instead
    // of being a static one.
    const struct
    {
        const char *key;
        QString fallback;
        QString NaroSettings::*member;
        void (NaroSettings::*changed)();
    } folders[] = {
        {"Record/outputDir", def, &NaroSettings::m_outputDir, &NaroSettings::outputDirChanged},
        {"Record/exportedDir", def + QStringLiteral("/Exported"), &NaroSettings::m_exportedDir, &NaroSettings::exportedDirChanged},
        {"Record/aiModelDir", def + QStringLiteral("/AIModels"), &NaroSettings::m_aiModelDir, &NaroSettings::aiModelDirChanged},
    };
    for (const auto &folder : folders) {
        const QString read = value(QString::fromLatin1(folder.key), folder.fallback).toString();
        if (read != this->*folder.member) {
            this->*folder.member = read;
            emit(this->*folder.changed)();
        }
    }
}

// Reading the property creates the folder if needed. The path is returned even if that fails, so a
// caller cannot take the folder's existence for granted.
QString NaroSettings::folderProperty(const QString &stored, const char *failureText) const
{
    if (!QFileInfo::exists(stored) && !QDir().mkpath(stored))
        qDebug() << failureText << stored;
    return stored;
}

// Passes the stored path through effectiveOutputDir(), so the result need not equal m_outputDir,
// which is what the setter and the reload compare.
QString NaroSettings::outputDir() const
{
    return OutputFolders::effectiveOutputDir(m_outputDir);
}

QString NaroSettings::exportedDir() const
{
    return folderProperty(m_exportedDir, "Error: create exported dir failed:");
}

QString NaroSettings::aiModelDir() const
{
    return folderProperty(m_aiModelDir, "Error: create AI model dir failed:");
}

// Returns true only if the member changed, and leaves the signal to the caller. An empty value
// means the fallback, which is then stored as an explicit path. If the member already equals the
// fallback, nothing is written.
bool NaroSettings::writeFolder(QString &member, const QString &value, const QString &fallback, const QString &key)
{
    const QString target = value.isEmpty() ? fallback : value;
    if (target == member)
        return false;
    member = target;
    setValue(key, member);
    return true;
}

void NaroSettings::setOutputDir(const QString &value)
{
    // Normalized before the comparison, so another spelling of the same folder that normalizes
    // alike causes neither a write nor a signal.
    if (writeFolder(m_outputDir, normalizeFolderPath(value), defaultOutputDir(), QStringLiteral("Record/outputDir")))
        emit outputDirChanged();
}

void NaroSettings::setExportedDir(const QString &value)
{
    if (writeFolder(m_exportedDir, value, defaultOutputDir() + QStringLiteral("/Exported"), QStringLiteral("Record/exportedDir")))
        emit exportedDirChanged();
}

void NaroSettings::setAiModelDir(const QString &value)
{
    if (writeFolder(m_aiModelDir, value, defaultOutputDir() + QStringLiteral("/AIModels"), QStringLiteral("Record/aiModelDir")))
        emit aiModelDirChanged();
}

// An equal value ends here, which also stops a handler that sets the same value again from
// looping. The signal comes last, when both the member and the settings hold the new value.
void NaroSettings::writeOption(bool NaroSettings::*member, bool value, const char *key, void (NaroSettings::*changed)())
{
    if (this->*member == value)
        return;
    this->*member = value;
    setValue(QString::fromLatin1(key), value);
    emit(this->*changed)();
}

// Chosen by the type of the member pointer; it keeps the same order as the bool form.
void NaroSettings::writeOption(int NaroSettings::*member, int value, const char *key, void (NaroSettings::*changed)())
{
    if (this->*member == value)
        return;
    this->*member = value;
    setValue(QString::fromLatin1(key), value);
    emit(this->*changed)();
}

// The key in this and the following option setters must match its row in boolOptions() or
// intOptions(); otherwise the value is saved under a name that the next load does not read.
void NaroSettings::setHideDesktopIcons(bool value)
{
    writeOption(&NaroSettings::m_hideDesktopIcons, value, "Record/hideDesktopIcons", &NaroSettings::hideDesktopIconsChanged);
}

void NaroSettings::setHideTaskbar(bool value)
{
    writeOption(&NaroSettings::m_hideTaskbar, value, "Record/hideTaskbar", &NaroSettings::hideTaskbarChanged);
}

void NaroSettings::setAutoZoomEffects(bool value)
{
    writeOption(&NaroSettings::m_autoZoomEffects, value, "Record/autoZoomEffects", &NaroSettings::autoZoomEffectsChanged);
}

void NaroSettings::setRecordingQuality(int value)
{
    writeOption(&NaroSettings::m_recordingQuality, value, "Record/recordingQuality", &NaroSettings::recordingQualityChanged);
}

void NaroSettings::setRecordingCountdown(int value)
{
    writeOption(&NaroSettings::m_recordingCountdown, value, "Record/recordingCountdown", &NaroSettings::recordingCountdownChanged);
}

void NaroSettings::setExportFormat(int value)
{
    writeOption(&NaroSettings::m_exportFormat, value, "Export/exportFormat", &NaroSettings::exportFormatChanged);
}

void NaroSettings::setExportResolution(int value)
{
    writeOption(&NaroSettings::m_exportResolution, value, "Export/exportResolution", &NaroSettings::exportResolutionChanged);
}

void NaroSettings::setExportFrameRate(int value)
{
    writeOption(&NaroSettings::m_exportFrameRate, value, "Export/exportFrameRate", &NaroSettings::exportFrameRateChanged);
}

void NaroSettings::setExportQuality(int value)
{
    writeOption(&NaroSettings::m_exportQuality, value, "Export/exportQuality", &NaroSettings::exportQualityChanged);
}

// Codes are compared as text, so "zh_CN" and "zh-cn" count as a change although both select the
// same translation file. The translator is replaced before the signal, so texts fetched by a
// handler are in the new language.
void NaroSettings::setCurrentLanguageCode(const QString &code)
{
    if (code == m_currentLanguageCode)
        return;
    m_currentLanguageCode = code;
    setNaroValue(QStringLiteral("currentLanguageCode"), code);
    loadTranslation();
    emit currentLanguageCodeChanged();
}

// Goes through the type, so "zh-tw" gives "ChineseTrad" and an unrecognized code gives "English".
QString NaroSettings::currentLanguageName() const
{
    return languageNameFromType(languageTypeFromCode(m_currentLanguageCode));
}

QString NaroSettings::userId() const
{
    return readUserId(value(AnalyticsSettings::kUserIdLibraryKey).toString());
}

// Held in memory only; nothing is written to the settings.
void NaroSettings::setZonDebug(bool value)
{
    if (value == m_zonDebug)
        return;
    m_zonDebug = value;
    emit zonDebugChanged();
}

// Writes past the members: storing an option's key this way neither updates its member nor emits
// its signal until a reload sees the difference. Use the option's own setter for that.
void NaroSettings::setValue(const QString &key, const QVariant &value)
{
    if (m_settings)
        m_settings->setValue(key, value);
}

// The default stands in for a missing key only; a stored empty text is returned as it is.
QVariant NaroSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return m_settings ? m_settings->value(key, defaultValue) : defaultValue;
}

QVariant NaroSettings::value(const QString &key) const
{
    return value(key, QVariant());
}

// Ini values come back as text, where an empty string, "0" and "false" are false and other text is
// true.
bool NaroSettings::valueBool(const QString &key, const QVariant &defaultValue) const
{
    return value(key, defaultValue).toBool();
}

// A missing key reads as false, because an invalid value converts to false.
bool NaroSettings::valueBool(const QString &key) const
{
    return value(key).toBool();
}

// Shares its keys with setValue() while both objects open the same file, so a name used in one
// must not be reused in the other for something else.
void NaroSettings::setNaroValue(const QString &key, const QVariant &value)
{
    if (m_naroSettings)
        m_naroSettings->setValue(key, value);
}

QVariant NaroSettings::naroValue(const QString &key, const QVariant &defaultValue) const
{
    return m_naroSettings ? m_naroSettings->value(key, defaultValue) : defaultValue;
}

QVariant NaroSettings::naroValue(const QString &key) const
{
    return naroValue(key, QVariant());
}

bool NaroSettings::naroValueBool(const QString &key, const QVariant &defaultValue) const
{
    return naroValue(key, defaultValue).toBool();
}

bool NaroSettings::naroValueBool(const QString &key) const
{
    return naroValue(key).toBool();
}

// Replaces an earlier value of the same key. The map is separate from both settings objects, so a
// key found there is not found here.
void NaroSettings::setTempValue(const QString &key, const QVariant &value)
{
    m_tempValues.insert(key, value);
}

QVariant NaroSettings::tempValue(const QString &key, const QVariant &defaultValue) const
{
    return m_tempValues.value(key, defaultValue);
}

QVariant NaroSettings::tempValue(const QString &key) const
{
    return tempValue(key, QVariant());
}

bool NaroSettings::tempValueBool(const QString &key, const QVariant &defaultValue) const
{
    return tempValue(key, defaultValue).toBool();
}

// False for a key that was not set, as with the stored values.
bool NaroSettings::tempValueBool(const QString &key) const
{
    return tempValue(key).toBool();
}

// The language of the installation picks the entry, not the one chosen in the program: field "Buy"
// with "English" reads "Buy/Windows_Free_English". The given default is returned if either the
// file or the entry is missing.
QString NaroSettings::getWebLinkByChildFiled(const QString &field, const QString &defaltValue)
{
    const QString path = QDir::cleanPath(resourcesFolder() + QStringLiteral("Common/Orvane.ini"));
    if (!QFileInfo::exists(path))
        return defaltValue;
    // The product data file keeps the entry names of the original installer.
    const QString group = QStringLiteral("%1_%2_%3").arg(QStringLiteral("Windows"), QStringLiteral("Free"), currentInstallLanguage());
    const QSettings links(path, QSettings::IniFormat);
    return links.value(QStringLiteral("%1/%2").arg(field, group), defaltValue).toString();
}

// Cached once a non-empty date was read. While the file or the entry is missing, each call opens
// the file again.
QString NaroSettings::buildNumber()
{
    if (m_buildNumber.isEmpty()) {
        const QSettings orvane(settingsFilePath(OrvaneQmlEnum::ESettingsFileOrvane), QSettings::IniFormat);
        m_buildNumber = orvane.value(QStringLiteral("Build/date")).toString();
    }
    return m_buildNumber;
}

// Swaps the installed translator for the one of the current code: "fr" gives the French type, then
// "fr_FR.qm" in the "multiple" folder of the resources. If that file is missing the method returns
// with no translator installed, and the texts stay as written in the source.
void NaroSettings::loadTranslation()
{
    // The old translator is taken out before it is deleted, and the pointer is cleared because the
    // early return below may leave no successor.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    const QString name = m_languageFiles.value(languageTypeFromCode(m_currentLanguageCode));
    const QString folder = resourcesFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    const QFileInfo path(QDir::cleanPath(folder + QStringLiteral("multiple/") + name));
    // With an empty name the path would be the folder itself, which may well exist, so the name
    // needs its own test.
    if (name.isEmpty() || !path.exists())
        return;

    m_translator = new QTranslator;
    // A failed load is only logged; the translator is still kept as the current one and is removed
    // at the next switch.
    if (!m_translator->load(path.fileName(), path.absolutePath()))
        qDebug() << QStringLiteral("Load qm file [ %1 ] is failed").arg(path.fileName());
    if (m_translator->isEmpty())
        qDebug() << QStringLiteral("Load qm file [ %1 ] is empty").arg(path.fileName());
    QCoreApplication::installTranslator(m_translator);
}
