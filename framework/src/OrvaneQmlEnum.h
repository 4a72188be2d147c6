/*
 * Gives C++ and QML one set of numbers, with Q_ENUM making the names known to Qt's meta-object
 * system.
 */
#pragma once

#include <QObject>

// Enums shared by the settings object and the QML screens.
class OrvaneQmlEnum : public QObject
{
    Q_OBJECT
public:
    enum SettingsFileType {
        ESettingsFileUnknown = 0,
        ESettingsFileSetup = 1,
        ESettingsFileSettings = 2,
        ESettingsFileNaroSettings = 3,
        ESettingsFileLocalAppdata = 4,
        ESettingsFileDownloadConfig = 5,
        ESettingsFileOrvane = 6,
        ESettingsFileResources = 7,
    };
    Q_ENUM(SettingsFileType)

    enum LanguageType {
        // Zero is a real language here, while zero in SettingsFileType means unknown. The numbers
        // are keys of the settings object's language file map, so renumbering an entry changes
        // which file a stored or passed int finds.
        ELanguageEnglish = 0,
        ELanguageFrench = 1,
        ELanguageGerman = 2,
        ELanguageItalian = 3,
        ELanguageKorean = 4,
        ELanguagePortuguese = 5,
        ELanguageJapanese = 6,
        ELanguageChineseTrad = 7,
        ELanguageChineseSimp = 8,
        ELanguageSpanish = 9,
        ELanguageTurkish = 10,
        ELanguageArabic = 11,
        ELanguagePolish = 12,
        ELanguageChineseSimpCN = 13,
    };
    Q_ENUM(LanguageType)

    using QObject::QObject;
};
