/*
 * Declares an object that keeps option values in plain members, which the inline getters return
 * without touching a file. The setters and loadValues() fill these members. Two static option
 * tables tie option members to a key, a default and a change signal, so the same code can load and
 * write many options. The folder properties go through getters and helpers of their own. Generic
 * keys reach the two QSettings objects or the temporary map by name, outside the property system.
 */
#pragma once

#include "OrvaneQmlEnum.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Forward declarations are enough here because the class only holds pointers to these types; a
// source file that calls into them includes the Qt headers itself.
class QFileSystemWatcher;
class QSettings;
class QTranslator;

// The settings object of a process: the user's INI files, the recording and export options as
// properties, generic key/value access, temporary values, the two read-only system values and
// the current translation. Instances over the same files see each other's writes through
// their file watchers.
class NaroSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString outputDir READ outputDir WRITE setOutputDir NOTIFY outputDirChanged FINAL)
    Q_PROPERTY(QString exportedDir READ exportedDir WRITE setExportedDir NOTIFY exportedDirChanged FINAL)
    Q_PROPERTY(QString aiModelDir READ aiModelDir WRITE setAiModelDir NOTIFY aiModelDirChanged FINAL)
    Q_PROPERTY(bool hideDesktopIcons READ hideDesktopIcons WRITE setHideDesktopIcons NOTIFY hideDesktopIconsChanged FINAL)
    Q_PROPERTY(bool hideTaskbar READ hideTaskbar WRITE setHideTaskbar NOTIFY hideTaskbarChanged FINAL)
    Q_PROPERTY(bool autoZoomEffects READ autoZoomEffects WRITE setAutoZoomEffects NOTIFY autoZoomEffectsChanged FINAL)
    Q_PROPERTY(int recordingQuality READ recordingQuality WRITE setRecordingQuality NOTIFY recordingQualityChanged FINAL)
    Q_PROPERTY(int recordingCountdown READ recordingCountdown WRITE setRecordingCountdown NOTIFY recordingCountdownChanged FINAL)
    Q_PROPERTY(int exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged FINAL)
    Q_PROPERTY(int exportResolution READ exportResolution WRITE setExportResolution NOTIFY exportResolutionChanged FINAL)
    Q_PROPERTY(int exportFrameRate READ exportFrameRate WRITE setExportFrameRate NOTIFY exportFrameRateChanged FINAL)
    Q_PROPERTY(int exportQuality READ exportQuality WRITE setExportQuality NOTIFY exportQualityChanged FINAL)
    Q_PROPERTY(QString currentInstallLanguage READ currentInstallLanguage CONSTANT FINAL)
    Q_PROPERTY(QString currentLanguageCode READ currentLanguageCode WRITE setCurrentLanguageCode NOTIFY currentLanguageCodeChanged FINAL)
    Q_PROPERTY(QString currentLanguageName READ currentLanguageName NOTIFY currentLanguageCodeChanged FINAL)
    Q_PROPERTY(QString oemVersion READ readOemValue CONSTANT FINAL)
    Q_PROPERTY(QString userId READ userId CONSTANT FINAL)
    Q_PROPERTY(bool zonDebug READ zonDebug WRITE setZonDebug NOTIFY zonDebugChanged FINAL)

public:
    // The system values file stands in for the product's machine-wide key; the environment
    // variable points tests at a file of their own.
    static constexpr const char *kSystemValuesEnv = "VELREC_SYSTEM_SETTINGS";
    // Only declared here, since a static QString member of this kind cannot be initialised inside
    // the class. The order of such initialisers across source files is undefined, so another
    // static object should not read it while it is being built.
    static const QString kDefaultSystemValuesPath; // "/etc/xdg/Tarvoli/Recorder.ini"

    // Not the only way to get an object: the public constructor builds further ones, each with its
    // own cached members and its own temporary values.
    static NaroSettings *instance();

    // programDir is the folder of the running program, where orvane.ini and download.ini lie.
    explicit NaroSettings(const QString &programDir, QObject *parent = nullptr);
    ~NaroSettings() override;

    QString settingsFilePath(int type) const;
    // Static, like readOemValue(), so the system values can be read without a settings object; the
    // usage events set-up calls readOemValue() that way.
    static QVariant readRegistryValue(const QString &name);
    static QString readOemValue();

    QString outputDir() const;
    void setOutputDir(const QString &value);
    QString exportedDir() const;
    void setExportedDir(const QString &value);
    QString aiModelDir() const;
    void setAiModelDir(const QString &value);
    // The inline option getters return the cached member, so a QML binding costs no file access
    // and sees the value of the last load or set.
    bool hideDesktopIcons() const { return m_hideDesktopIcons; }
    void setHideDesktopIcons(bool value);
    bool hideTaskbar() const { return m_hideTaskbar; }
    void setHideTaskbar(bool value);
    bool autoZoomEffects() const { return m_autoZoomEffects; }
    void setAutoZoomEffects(bool value);
    int recordingQuality() const { return m_recordingQuality; }
    void setRecordingQuality(int value);
    int recordingCountdown() const { return m_recordingCountdown; }
    void setRecordingCountdown(int value);
    int exportFormat() const { return m_exportFormat; }
    void setExportFormat(int value);
    int exportResolution() const { return m_exportResolution; }
    void setExportResolution(int value);
    int exportFrameRate() const { return m_exportFrameRate; }
    void setExportFrameRate(int value);
    int exportQuality() const { return m_exportQuality; }
    void setExportQuality(int value);
    QString currentInstallLanguage() const;
    QString currentLanguageCode() const { return m_currentLanguageCode; }
    void setCurrentLanguageCode(const QString &code);
    // The name property has no signal of its own and is notified through
    // currentLanguageCodeChanged.
    QString currentLanguageName() const;
    QString userId() const;
    bool zonDebug() const { return m_zonDebug; }
    void setZonDebug(bool value);

    Q_INVOKABLE void setValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariant value(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE QVariant value(const QString &key) const;
    Q_INVOKABLE bool valueBool(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE bool valueBool(const QString &key) const;
    Q_INVOKABLE void setNaroValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariant naroValue(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE QVariant naroValue(const QString &key) const;
    Q_INVOKABLE bool naroValueBool(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE bool naroValueBool(const QString &key) const;
    Q_INVOKABLE void setTempValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariant tempValue(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE QVariant tempValue(const QString &key) const;
    Q_INVOKABLE bool tempValueBool(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE bool tempValueBool(const QString &key) const;
    // Not const, unlike the readers above. The same holds for buildNumber(), so code that needs
    // either one must hold a non-const NaroSettings, as the start-up helpers do.
    Q_INVOKABLE QString getWebLinkByChildFiled(const QString &field, const QString &defaltValue);
    Q_INVOKABLE QString buildNumber();

    void loadTranslation();
    // The .qm file of a language type, empty for a type without one.
    QString languageFile(int type) const { return m_languageFiles.value(type); }

signals:
    // The property signals carry no value. A listener reads the property back through its getter,
    // so the member must hold the new value before the signal is emitted.
    void outputDirChanged();
    void exportedDirChanged();
    void aiModelDirChanged();
    void hideDesktopIconsChanged();
    void hideTaskbarChanged();
    void autoZoomEffectsChanged();
    void recordingQualityChanged();
    void recordingCountdownChanged();
    void exportFormatChanged();
    void exportResolutionChanged();
    void exportFrameRateChanged();
    void exportQualityChanged();
    // Serves two properties, the language code and the language name; a binding to the name is
    // refreshed only by this signal.
    void currentLanguageCodeChanged();
    void zonDebugChanged();
    // The one signal here that no property names as its NOTIFY; it carries an int instead.
    void settingsOptionChanged(int setType);

public slots:
    // A slot without parameters can still be connected to a signal that has some, such as
    // QFileSystemWatcher::fileChanged, because Qt drops the surplus arguments. The slot is then
    // not told which file changed.
    void reloadFromFile();

private:
    // One table row for an int option. Member and signal are pointers to members, not to one
    // object, so a static table serves every instance: for a row o, this->*o.member is the cached
    // value and (this->*o.changed)() emits the signal.
    struct IntOption
    {
        const char *key;
        int defaultValue;
        int NaroSettings::*member;
        void (NaroSettings::*changed)();
    };
    // The bool twin of IntOption. It is a separate type because a pointer to an int member cannot
    // hold a pointer to a bool member.
    struct BoolOption
    {
        const char *key;
        bool defaultValue;
        bool NaroSettings::*member;
        void (NaroSettings::*changed)();
    };
    static const QList<IntOption> &intOptions();
    static const QList<BoolOption> &boolOptions();
    // The type of the member pointer picks the overload: &NaroSettings::m_hideTaskbar selects this
    // one and &NaroSettings::m_exportFormat the next. The value itself converts silently, so 2
    // passed for a bool member arrives as true.
    void writeOption(bool NaroSettings::*member, bool value, const char *key, void (NaroSettings::*changed)());
    void writeOption(int NaroSettings::*member, int value, const char *key, void (NaroSettings::*changed)());

    QString configFolder(bool create) const;
    QString migratedNaroSettingsPath() const;
    void loadValues();
    // QFileSystemWatcher cannot watch a path that does not exist, so a file created later has to
    // be offered again before its changes are noticed.
    void watchIfExisting(const QString &path);
    QString resourcesFolder() const;
    QString folderProperty(const QString &stored, const char *failureText) const;
    // The folder member is passed by non-const reference, so one helper can update different
    // folder fields in place.
    bool writeFolder(QString &member, const QString &value, const QString &fallback, const QString &key);

    QSettings *m_settings = nullptr;
    QSettings *m_naroSettings = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_outputDir;
    QString m_exportedDir;
    QString m_aiModelDir;
    // These initialisers are what the getters return until something writes the members. The
    // option rows carry a default as well, so a changed default has to be kept equal in both
    // places.
    bool m_hideDesktopIcons = false;
    bool m_hideTaskbar = false;
    bool m_autoZoomEffects = true;
    int m_recordingQuality = 1;
    int m_recordingCountdown = 2;
    int m_exportFormat = 0;
    int m_exportResolution = 0;
    int m_exportFrameRate = 0;
    int m_exportQuality = 1;
    // Lives in memory only: its entries end with the object, unlike those written through the two
    // QSettings.
    QMap<QString, QVariant> m_tempValues;
    QString m_currentLanguageCode;
    QTranslator *m_translator = nullptr;
    // Keyed by the numbers of OrvaneQmlEnum::LanguageType. Reading with value() gives an empty
    // string for an absent key and adds no entry.
    QMap<int, QString> m_languageFiles;
    QString m_buildNumber;
    bool m_zonDebug = false;
    QString m_programDir;
};
