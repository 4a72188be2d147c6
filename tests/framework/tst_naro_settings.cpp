// The settings object over its INI files: keys and defaults, writes, migration, outside changes,
// system values, languages, translations and output folders.
#include "Languages.h"
#include "NaroSettings.h"
#include "OutputFolders.h"

#include <QtTest>
#include <QQmlComponent>
#include <QQmlEngine>

using OutputFolders::Volume;
// Lets a list of volumes be a column of a test table, which stores its cells by meta type.
Q_DECLARE_METATYPE(QList<Volume>)

namespace {
// Decimal gigabytes in 64 bits. The LL matters, since sizes such as 9000 * kGB are far beyond 32
// bits.
constexpr qint64 kGB = 1000LL * 1000 * 1000;

// Makes a volume that is valid and ready. The last two flags describe the unusable ones, and a
// case that needs another state changes the field afterwards.
Volume volume(const QString &root, const QByteArray &type, qint64 size, bool readOnly = false, bool writable = true)
{
    Volume v;
    v.rootPath = root;
    v.fileSystemType = type;
    v.bytesTotal = size;
    v.valid = true;
    v.ready = true;
    v.readOnly = readOnly;
    v.writable = writable;
    return v;
}

// A key such as "Record/recordingCountdown" lands in the INI group Record. The sync puts the
// values on disk before the function returns, so an object built next can read them.
void writeIni(const QString &path, const QVariantMap &values)
{
    QSettings ini(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(it.key(), it.value());
    ini.sync();
}
} // namespace

class TestNaroSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void languageTables();
    void codeToType_data();
    void codeToType();
    void normalizeFolderPath_data();
    void normalizeFolderPath();
    void defaultOutputDir_data();
    void defaultOutputDir();

    void defaultsOnEmptyConfiguration();
    void writesOnlyChanges();
    void folderProperties();
    void valueFamiliesAndTempValues();
    void migratesFromProgramFolder();
    void seesChangeOfSecondProcess();
    void systemValuesAndLinks();
    void translationSwitchesVisibleText();

private:
    QString m_programDir;
    QString m_configDir;
    QScopedPointer<QTemporaryDir> m_root;
};

// Runs before every case and every table row. The environment has to be complete before a
// NaroSettings is built, because its files are looked up from it.
void TestNaroSettings::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
    const QString root = m_root->path();
    // Reading a folder property creates it: keep the default folders inside this case's home.
    qputenv("HOME", QFile::encodeName(root + "/home"));
    // A single root volume in place of the machine's real disks. The default output folder then
    // falls under the Videos folder of this home, whatever is mounted here.
    OutputFolders::setVolumeSource([] { return QList<Volume>{volume("/", "ext4", 100 * kGB)}; });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv(NaroSettings::kSystemValuesEnv, QFile::encodeName(root + "/system/Recorder.ini"));
    m_programDir = root + "/bin";
    // Spells out the path that follows from XDG_CONFIG_HOME and the organization and application
    // names set in main(). They have to change together.
    m_configDir = root + "/config/Tarvoli/Recorder";
    QVERIFY(QDir().mkpath(m_programDir));
    QVERIFY(QDir().mkpath(root + "/Resources/multiple"));
    // The translations lie in Resources beside the program folder. Just French and Simplified
    // Chinese are there, and translationSwitchesVisibleText() relies on English having no file.
    for (const char *name : {"fr_FR.qm", "zh_CN.qm"})
        QVERIFY(QFile::copy(QStringLiteral(TEST_QM_DIR "/") + name, root + "/Resources/multiple/" + name));
}

void TestNaroSettings::cleanup()
{
    // The volume source is shared by the whole program, so the fixed list must not outlive the
    // case.
    OutputFolders::setVolumeSource(nullptr);
    m_root.reset();
}

void TestNaroSettings::languageTables()
{
    QCOMPARE(languageTypeFromName(QString()), int(OrvaneQmlEnum::ELanguageEnglish));
    QCOMPARE(languageTypeFromName("French"), int(OrvaneQmlEnum::ELanguageFrench));
    // Names are matched with their exact case, and an unknown name gives English. Codes are more
    // lenient, as codeToType_data() shows with "FR".
    QCOMPARE(languageTypeFromName("french"), int(OrvaneQmlEnum::ELanguageEnglish));
    QCOMPARE(languageTypeFromName("ChineseSimp"), int(OrvaneQmlEnum::ELanguageChineseSimp));
    QCOMPARE(languageNameFromType(OrvaneQmlEnum::ELanguageChineseTrad), QString("ChineseTrad"));
    QCOMPARE(languageCodeFromType(OrvaneQmlEnum::ELanguageChineseTrad), QString("zh-tw"));
    QCOMPARE(languageCodeFromType(OrvaneQmlEnum::ELanguagePolish), QString("pl"));
    // This value has neither name nor code, and it ends the loop below. A named language placed
    // after it in the enumeration would not be covered there.
    QVERIFY(languageNameFromType(OrvaneQmlEnum::ELanguageChineseSimpCN).isEmpty());
    QVERIFY(languageCodeFromType(OrvaneQmlEnum::ELanguageChineseSimpCN).isEmpty());
    // Every named language survives name -> type -> code -> type.
    for (int type = 0; type < OrvaneQmlEnum::ELanguageChineseSimpCN; ++type) {
        QCOMPARE(languageTypeFromName(languageNameFromType(type)), type);
        QCOMPARE(languageTypeFromCode(languageCodeFromType(type)), type);
    }
}

// Case and the kind of separator make no difference. An unknown region falls back to the language
// before it, so "de-AT" is German. Chinese is the exception: "zh" without a region names no
// variant and gives English, as unknown and empty codes do.
void TestNaroSettings::codeToType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::newRow("zh_cn") << "zh_cn" << int(OrvaneQmlEnum::ELanguageChineseSimp);
    QTest::newRow("zh-CN") << "zh-CN" << int(OrvaneQmlEnum::ELanguageChineseSimp);
    QTest::newRow("zh_TW") << "zh_TW" << int(OrvaneQmlEnum::ELanguageChineseTrad);
    QTest::newRow("zh alone") << "zh" << int(OrvaneQmlEnum::ELanguageEnglish);
    QTest::newRow("fr_FR") << "fr_FR" << int(OrvaneQmlEnum::ELanguageFrench);
    QTest::newRow("FR") << "FR" << int(OrvaneQmlEnum::ELanguageFrench);
    QTest::newRow("de-AT") << "de-AT" << int(OrvaneQmlEnum::ELanguageGerman);
    QTest::newRow("kr") << "kr" << int(OrvaneQmlEnum::ELanguageKorean);
    QTest::newRow("xx") << "xx" << int(OrvaneQmlEnum::ELanguageEnglish);
    QTest::newRow("empty") << "" << int(OrvaneQmlEnum::ELanguageEnglish);
}

void TestNaroSettings::codeToType()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    QCOMPARE(languageTypeFromCode(code), type);
}

void TestNaroSettings::normalizeFolderPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks") << "  /data/Rec \t" << "/data/Rec";
    QTest::newRow("plain") << "/data/Rec" << "/data/Rec";
    QTest::newRow("file url") << "file:///data/Rec" << "/data/Rec";
    QTest::newRow("upper case scheme") << "FILE:///data/Rec" << "/data/Rec";
    QTest::newRow("escaped blank") << "file:///data/My%20Rec" << "/data/My Rec";
    QTest::newRow("share") << "file://nas/share/rec" << "//nas/share/rec";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "   " << "";
}

void TestNaroSettings::normalizeFolderPath()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(OutputFolders::normalizeFolderPath(text), expected);
}

// The rule behind the rows: the largest usable volume gets the recorder folder at its top. When
// that is the root or the home volume, or when there is none, the folder goes into the user's
// Videos folder.
void TestNaroSettings::defaultOutputDir_data()
{
    QTest::addColumn<QList<Volume>>("volumes");
    QTest::addColumn<QString>("expected");
    const QString videos = "/home/u/Videos/Tarvoli Recorder";
    QTest::newRow("nothing") << QList<Volume>{} << videos;
    QTest::newRow("root only") << QList<Volume>{volume("/", "ext4", 500 * kGB)} << videos;
    // 1000 GB against 500 GB, so the data disk wins over the root.
    QTest::newRow("larger data disk") << QList<Volume>{volume("/", "ext4", 500 * kGB), volume("/mnt/data", "xfs", 1000 * kGB)}
                                      << "/mnt/data/Tarvoli Recorder";
    // Both data disks have 900 GB, and the one listed first is taken. The order of the volumes
    // therefore matters.
    QTest::newRow("first of equals") << QList<Volume>{volume("/", "ext4", 100 * kGB), volume("/mnt/d", "ext4", 900 * kGB),
                                                      volume("/mnt/e", "ext4", 900 * kGB)}
                                     << "/mnt/d/Tarvoli Recorder";
    // /home is the largest here, but it already holds the user's Videos folder, so nothing is
    // placed at its top.
    QTest::newRow("home file system") << QList<Volume>{volume("/", "ext4", 50 * kGB), volume("/home", "ext4", 900 * kGB)} << videos;
    // Network file systems are left out by type, even at 9000 GB against 500 GB.
    QTest::newRow("remote never") << QList<Volume>{volume("/", "ext4", 500 * kGB), volume("/mnt/nas", "nfs4", 9000 * kGB),
                                                   volume("/mnt/smb", "cifs", 9000 * kGB), volume("/mnt/ssh", "fuse.sshfs", 9000 * kGB)}
                                   << videos;
    QTest::newRow("pseudo never") << QList<Volume>{volume("/", "ext4", 5 * kGB), volume("/dev/shm", "tmpfs", 50 * kGB),
                                                   volume("/snap/x", "squashfs", 50 * kGB)}
                                  << videos;
    // The first data disk is mounted read-only. The second is mounted for writing, but this user
    // may not write there. Either one is enough to rule a volume out.
    QTest::newRow("read-only or not ours") << QList<Volume>{volume("/", "ext4", 5 * kGB), volume("/mnt/ro", "ext4", 50 * kGB, true),
                                                            volume("/mnt/other", "ext4", 50 * kGB, false, false)}
                                           << videos;
    // volume() has no parameter for this state, so the flag is cleared by hand.
    Volume notReady = volume("/mnt/usb", "vfat", 50 * kGB);
    notReady.ready = false;
    QTest::newRow("not ready") << QList<Volume>{volume("/", "ext4", 5 * kGB), notReady} << videos;
    // The slash at the end of the mount point must not show up as a double slash in the result.
    QTest::newRow("trailing slash cleaned") << QList<Volume>{volume("/", "ext4", 5 * kGB), volume("/media/usb/", "exfat", 60 * kGB)}
                                            << "/media/usb/Tarvoli Recorder";
}

void TestNaroSettings::defaultOutputDir()
{
    QFETCH(QList<Volume>, volumes);
    QFETCH(QString, expected);
    // The second argument is the mount point that holds the home folder. It is fixed here, so the
    // result does not depend on the machine.
    QCOMPARE(OutputFolders::defaultOutputDirFor(volumes, "/home", "/home/u/Videos"), expected);
}

void TestNaroSettings::defaultsOnEmptyConfiguration()
{
    NaroSettings settings(m_programDir);
    QCOMPARE(settings.settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings), m_configDir + "/OrvaneSettings.ini");
    // Two kinds of settings share one file, so a key written through one can be read through the
    // other.
    QCOMPARE(settings.settingsFilePath(OrvaneQmlEnum::ESettingsFileNaroSettings), m_configDir + "/OrvaneSettings.ini");
    QCOMPARE(settings.settingsFilePath(OrvaneQmlEnum::ESettingsFileSetup), m_configDir + "/OrvaneSetup.ini");
    // 42 is no known kind. It gets a file of its own and cannot disturb the real settings.
    QCOMPARE(settings.settingsFilePath(42), m_configDir + "/OrvaneSettingsOther.ini");
    // This one file is looked up beside the program and not in the user's configuration.
    QCOMPARE(settings.settingsFilePath(OrvaneQmlEnum::ESettingsFileOrvane), m_programDir + "/orvane.ini");

    const QString def = OutputFolders::defaultOutputDir();
    QVERIFY(def.endsWith("/Tarvoli Recorder"));
    // The new configuration folder has no user-dirs.dirs, so Qt takes the plain Videos folder
    // under HOME. The volume list from init() has only the root and so leads here.
    QCOMPARE(def, m_root->path() + "/home/Videos/Tarvoli Recorder");
    QCOMPARE(settings.property("exportedDir").toString(), def + "/Exported");
    QCOMPARE(settings.property("aiModelDir").toString(), def + "/AIModels");
    QCOMPARE(settings.property("hideDesktopIcons").toBool(), false);
    QCOMPARE(settings.property("hideTaskbar").toBool(), false);
    QCOMPARE(settings.property("autoZoomEffects").toBool(), true);
    QCOMPARE(settings.property("recordingQuality").toInt(), 1);
    QCOMPARE(settings.property("recordingCountdown").toInt(), 2);
    QCOMPARE(settings.property("exportFormat").toInt(), 0);
    QCOMPARE(settings.property("exportResolution").toInt(), 0);
    QCOMPARE(settings.property("exportFrameRate").toInt(), 0);
    QCOMPARE(settings.property("exportQuality").toInt(), 1);
    QCOMPARE(settings.currentLanguageCode(), QString("en"));
    QCOMPARE(settings.currentLanguageName(), QString("English"));
    QCOMPARE(settings.zonDebug(), false);
    QVERIFY(settings.property("oemVersion").toString().isEmpty());
    QVERIFY(settings.currentInstallLanguage().isEmpty());
    QCOMPARE(settings.userId(), QString("UNKNOWN"));
    // Reading the properties wrote nothing.
    QVERIFY(!QFileInfo::exists(m_configDir + "/OrvaneSettings.ini"));
}

void TestNaroSettings::writesOnlyChanges()
{
    NaroSettings settings(m_programDir);
    QSignalSpy countdown(&settings, &NaroSettings::recordingCountdownChanged);
    QSignalSpy icons(&settings, &NaroSettings::hideDesktopIconsChanged);
    QSignalSpy debug(&settings, &NaroSettings::zonDebugChanged);

    // 2 is the default when nothing is stored. Setting a value equal to the current one must
    // neither signal nor write, so the key stays missing in the file.
    settings.setRecordingCountdown(2);
    settings.setHideDesktopIcons(false);
    QCOMPARE(countdown.count(), 0);
    QCOMPARE(icons.count(), 0);
    QVERIFY(!settings.value("Record/recordingCountdown").isValid());

    settings.setRecordingCountdown(5);
    settings.setHideDesktopIcons(true);
    settings.setExportResolution(3);
    settings.setZonDebug(true);
    QCOMPARE(countdown.count(), 1);
    QCOMPARE(icons.count(), 1);
    QCOMPARE(debug.count(), 1);
    // The flag is kept in memory only, yet it follows the same rule: no signal without a change.
    settings.setZonDebug(true);
    QCOMPARE(debug.count(), 1);

    // A fresh object over the same file reads the written values back; the debug flag is never stored.
    NaroSettings other(m_programDir);
    QCOMPARE(other.recordingCountdown(), 5);
    QCOMPARE(other.hideDesktopIcons(), true);
    QCOMPARE(other.exportResolution(), 3);
    QCOMPARE(other.zonDebug(), false);
}

void TestNaroSettings::folderProperties()
{
    NaroSettings settings(m_programDir);
    QSignalSpy outputChanged(&settings, &NaroSettings::outputDirChanged);
    const QString picked = m_root->path() + "/My Recordings";
    settings.setOutputDir(" file://" + QUrl::fromLocalFile(picked).path() + " ");
    QCOMPARE(outputChanged.count(), 1);
    QCOMPARE(settings.value("Record/outputDir").toString(), picked);
    // Setting the folder does not create it, but the first read does. Code that only wants to show
    // the path therefore has this side effect too.
    QVERIFY(!QFileInfo::exists(picked));
    QCOMPARE(settings.outputDir(), picked);
    QVERIFY(QFileInfo(picked).isDir()); // created on read
    settings.setOutputDir(picked);
    // The plain path equals what was stored from the file address, so this is no change.
    QCOMPARE(outputChanged.count(), 1);

    // Empty falls back to the default folder, not to the stored output folder.
    settings.setExportedDir(m_root->path() + "/exports");
    // Created after the first set, so it counts only the changes from here on.
    QSignalSpy exportedChanged(&settings, &NaroSettings::exportedDirChanged);
    settings.setExportedDir(QString());
    QCOMPARE(exportedChanged.count(), 1);
    // The default path itself is written to the file, not an empty text.
    QCOMPARE(settings.value("Record/exportedDir").toString(), OutputFolders::defaultOutputDir() + "/Exported");
    settings.setExportedDir(QString());
    // The second empty text leads to the same default path, so nothing changes and no signal is
    // sent.
    QCOMPARE(exportedChanged.count(), 1);

    settings.setAiModelDir(m_root->path() + "/models");
    QCOMPARE(settings.aiModelDir(), m_root->path() + "/models");
    QVERIFY(QFileInfo(m_root->path() + "/models").isDir());
}

void TestNaroSettings::valueFamiliesAndTempValues()
{
    NaroSettings settings(m_programDir);
    QCOMPARE(settings.valueBool("missing"), false);
    QCOMPARE(settings.value("missing", 7).toInt(), 7);
    // The given default counts only while the key is missing. Further down the stored false wins
    // over the same default of true.
    QCOMPARE(settings.naroValueBool("first-start", true), true);
    settings.setValue("Orvane/SelectedMicrophoneId", "mic-1");
    settings.setNaroValue("first-start", false);
    QCOMPARE(settings.value("Orvane/SelectedMicrophoneId").toString(), QString("mic-1"));
    QCOMPARE(settings.naroValueBool("first-start", true), false);

    settings.setTempValue("recordType", "screen");
    QCOMPARE(settings.tempValue("recordType").toString(), QString("screen"));
    QCOMPARE(settings.tempValueBool("missing", true), true);
    // A second object over the same files, while the first still exists. It sees the stored
    // microphone but not the temporary value, which belongs to the object that set it.
    NaroSettings other(m_programDir);
    QVERIFY(!other.tempValue("recordType").isValid());
    QCOMPARE(other.value("Orvane/SelectedMicrophoneId").toString(), QString("mic-1"));
}

void TestNaroSettings::migratesFromProgramFolder()
{
    // Has to be written before the object is built, because the move is expected to be complete
    // right after construction.
    writeIni(m_programDir + "/OrvaneSettings.ini", {{"currentLanguageCode", "de"}, {"Record/recordingCountdown", 7}});
    NaroSettings settings(m_programDir);
    // The old file must be gone, so it is moved and not copied. A copy left behind would be a
    // second source of settings.
    QVERIFY(!QFileInfo::exists(m_programDir + "/OrvaneSettings.ini"));
    QVERIFY(QFileInfo::exists(m_configDir + "/OrvaneSettings.ini"));
    QCOMPARE(settings.currentLanguageCode(), QString("de"));
    QCOMPARE(settings.recordingCountdown(), 7);
}

void TestNaroSettings::seesChangeOfSecondProcess()
{
    // No resolution key: a reload must not invent a different value for it.
    const QString file = m_configDir + "/OrvaneSettings.ini";
    writeIni(file, {{"Record/recordingQuality", 2}});
    NaroSettings watching(m_programDir); // built after the file exists, so it watches it

    QSignalSpy taskbar(&watching, &NaroSettings::hideTaskbarChanged);
    QSignalSpy resolution(&watching, &NaroSettings::exportResolutionChanged);
    QSignalSpy language(&watching, &NaroSettings::currentLanguageCodeChanged);
    QProcess writer;
    // Starts this same test program again. With the arguments below, main() writes the file and
    // runs no tests, so the change really comes from another process.
    writer.setProgram(QCoreApplication::applicationFilePath());
    writer.setArguments({"--write-settings", file});
    writer.start();
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitCode(), 0);

    // The notice of the changed file arrives through the event loop, so the test has to keep
    // handling events while it waits. Exactly one signal is expected for each changed key.
    QTRY_COMPARE_WITH_TIMEOUT(taskbar.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(language.count(), 1, 10000);
    QCOMPARE(watching.hideTaskbar(), true);
    QCOMPARE(watching.currentLanguageCode(), QString("zh_cn"));
    // The writer set two other keys. QSettings keeps the rest of the file, so the quality written
    // at the start must still be there.
    QCOMPARE(watching.recordingQuality(), 2);
    // A missing resolution keeps the same default after a reload.
    QCOMPARE(watching.exportResolution(), 0);
    QCOMPARE(resolution.count(), 0);
}

void TestNaroSettings::systemValuesAndLinks()
{
    // This is the path that init() put into the environment variable for the system values.
    writeIni(m_root->path() + "/system/Recorder.ini", {{"OEM", "acme"}, {"Language", "French"}});
    QVERIFY(QDir().mkpath(m_root->path() + "/Resources/Common"));
    // The installed language is the end of the link's key. "French" leads to Windows_Free_French,
    // and without a language the key ends in the underscore.
    writeIni(m_root->path() + "/Resources/Common/Orvane.ini",
             {{"help/Windows_Free_French", "https://example.test/fr/help"}, {"help/Windows_Free_", "https://example.test/help"}});

    NaroSettings settings(m_programDir);
    QCOMPARE(settings.property("oemVersion").toString(), QString("acme"));
    QCOMPARE(settings.currentInstallLanguage(), QString("French"));
    // No language is stored for the user, so the installed one decides. Its name French becomes
    // the code fr, and the translation is already active after construction.
    QCOMPARE(settings.currentLanguageCode(), QString("fr"));
    QCOMPARE(QCoreApplication::translate("QObject", "Record"), QString("Enregistrer"));
    QCOMPARE(settings.getWebLinkByChildFiled("help", "none"), QString("https://example.test/fr/help"));
    QCOMPARE(settings.getWebLinkByChildFiled("missing", "none"), QString("none"));

    QVERIFY(settings.buildNumber().isEmpty());
    // Written after the object was built and still found by the next call, so the build number is
    // not fixed at construction.
    writeIni(m_programDir + "/orvane.ini", {{"Build/date", "20261217"}});
    QCOMPARE(settings.buildNumber(), QString("20261217"));

    QFile::remove(m_root->path() + "/system/Recorder.ini");
    // The installed language is looked up again on each call. With the system file gone, the same
    // object gives the link without a language.
    QCOMPARE(settings.getWebLinkByChildFiled("help", "none"), QString("https://example.test/help"));
}

void TestNaroSettings::translationSwitchesVisibleText()
{
    NaroSettings settings(m_programDir);
    QQmlEngine engine;
    // The change signal makes the engine evaluate its translated bindings again. Without this
    // connection the label would keep its old text.
    QObject::connect(&settings, &NaroSettings::currentLanguageCodeChanged, &engine, &QQmlEngine::retranslate);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property string text: qsTranslate(\"QObject\", \"Record\") }", QUrl());
    QScopedPointer<QObject> label(component.create());
    QVERIFY2(label, qPrintable(component.errorString()));
    QCOMPARE(label->property("text").toString(), QString("Record"));

    // The translator is in place before anyone hears of the change.
    QString seenInSignal;
    // Reads the translation inside the signal, as a receiver would. If the translator were
    // installed after the signal, this would still see the English text.
    QObject::connect(&settings, &NaroSettings::currentLanguageCodeChanged, this,
                     [&] { seenInSignal = QCoreApplication::translate("QObject", "Record"); });
    QSignalSpy changed(&settings, &NaroSettings::currentLanguageCodeChanged);
    settings.setCurrentLanguageCode("fr");
    QCOMPARE(seenInSignal, QString("Enregistrer"));
    QCOMPARE(label->property("text").toString(), QString("Enregistrer"));
    QCOMPARE(settings.naroValue("currentLanguageCode").toString(), QString("fr"));
    QCOMPARE(settings.currentLanguageName(), QString("French"));
    settings.setCurrentLanguageCode("fr");
    // Setting the same code again sends no second signal.
    QCOMPARE(changed.count(), 1);

    settings.setCurrentLanguageCode("zh_cn");
    QCOMPARE(label->property("text").toString(), QString::fromUtf8("录制"));
    // Another spelling of the current language, so the visible text must stay as it is.
    settings.setCurrentLanguageCode("zh-CN");
    QCOMPARE(label->property("text").toString(), QString::fromUtf8("录制"));
    // No English file here: the source texts come back.
    settings.setCurrentLanguageCode("xx");
    QCOMPARE(label->property("text").toString(), QString("Record"));
    // An unknown code counts as English, in line with languageTypeFromCode().
    QCOMPARE(settings.currentLanguageName(), QString("English"));
}

// "--write-settings <file>" makes this program the second process that changes the file.
int main(int argc, char *argv[])
{
    // Handled before any application object or test exists, so this run does nothing but write.
    // QSettings gets the file by its full path and needs no application name.
    if (argc == 3 && qstrcmp(argv[1], "--write-settings") == 0) {
        QSettings other(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
        other.setValue("Record/hideTaskbar", true);
        other.setValue("currentLanguageCode", "zh_cn");
        other.sync();
        // The exit code is how the waiting test learns whether the write succeeded.
        return other.status() == QSettings::NoError ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    // Both names are part of the configuration path that init() expects, so they are set before
    // the first NaroSettings is built.
    QCoreApplication::setOrganizationName("Tarvoli");
    QCoreApplication::setApplicationName("Recorder");
    TestNaroSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_naro_settings.moc"
