/*
 * Translates between the type number, English name and settings code of a language by scanning two
 * constant tables. Lookups that end in a type fall back to English, so callers cannot tell an
 * unknown input from real English. Lookups that start from a type give an empty string when the
 * type has no row. A code may change on a round trip: "kr" becomes Korean, which comes back as
 * "ko".
 */
#include "Languages.h"

#include "OrvaneQmlEnum.h"

#include <QHash>
#include <QStringList>

namespace {
struct LanguageForms
{
    int type;
    const char *name;
    const char *code;
};

// Value 13 exists in the enum only.
const LanguageForms kLanguages[] = {
    {OrvaneQmlEnum::ELanguageEnglish, "English", "en"},
    {OrvaneQmlEnum::ELanguageFrench, "French", "fr"},
    {OrvaneQmlEnum::ELanguageGerman, "German", "de"},
    {OrvaneQmlEnum::ELanguageItalian, "Italian", "it"},
    {OrvaneQmlEnum::ELanguageKorean, "Korean", "ko"},
    {OrvaneQmlEnum::ELanguagePortuguese, "Portuguese", "pt"},
    {OrvaneQmlEnum::ELanguageJapanese, "Japanese", "ja"},
    {OrvaneQmlEnum::ELanguageChineseTrad, "ChineseTrad", "zh-tw"},
    {OrvaneQmlEnum::ELanguageChineseSimp, "ChineseSimp", "zh-cn"},
    {OrvaneQmlEnum::ELanguageSpanish, "Spanish", "es"},
    {OrvaneQmlEnum::ELanguageTurkish, "Turkish", "tr"},
    {OrvaneQmlEnum::ELanguageArabic, "Arabic", "ar"},
    {OrvaneQmlEnum::ELanguagePolish, "Polish", "pl"},
};

// Tested in this order; the first prefix that matches wins.
struct CodePrefixes
{
    int type;
    QStringList prefixes;
};

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid.
const QList<CodePrefixes> &codePrefixes()
{
    static const QList<CodePrefixes> table = {
        {OrvaneQmlEnum::ELanguageChineseSimp, {QStringLiteral("zh-cn"), QStringLiteral("zh_cn")}},
        {OrvaneQmlEnum::ELanguageChineseTrad, {QStringLiteral("zh-tw"), QStringLiteral("zh_tw")}},
        {OrvaneQmlEnum::ELanguageFrench, {QStringLiteral("fr")}},
        {OrvaneQmlEnum::ELanguageItalian, {QStringLiteral("it")}},
        {OrvaneQmlEnum::ELanguageJapanese, {QStringLiteral("ja")}},
        {OrvaneQmlEnum::ELanguageKorean, {QStringLiteral("ko"), QStringLiteral("kr")}},
        {OrvaneQmlEnum::ELanguagePortuguese, {QStringLiteral("pt")}},
        {OrvaneQmlEnum::ELanguageSpanish, {QStringLiteral("es")}},
        {OrvaneQmlEnum::ELanguageGerman, {QStringLiteral("de")}},
        {OrvaneQmlEnum::ELanguageTurkish, {QStringLiteral("tr")}},
        {OrvaneQmlEnum::ELanguageArabic, {QStringLiteral("ar")}},
        {OrvaneQmlEnum::ELanguagePolish, {QStringLiteral("pl")}},
    };
    return table;
}

// Null for a type without a row; callers must test before reading a name or code.
const LanguageForms *formsOf(int type)
{
    for (const LanguageForms &forms : kLanguages) {
        if (forms.type == type)
            return &forms;
    }
    return nullptr;
}
} // namespace

namespace Languages {

int languageTypeFromName(const QString &name)
{
    // An empty name counts as "English". The comparison is case-sensitive, so "french" matches no
    // row and also ends as English.
    const QString wanted = name.isEmpty() ? QStringLiteral("English") : name;
    for (const LanguageForms &forms : kLanguages) {
        if (wanted == QLatin1String(forms.name))
            return forms.type;
    }
    return OrvaneQmlEnum::ELanguageEnglish;
}

int languageTypeFromCode(const QString &code)
{
    // The prefixes are lower case, so the input must be too: "zh_CN" becomes "zh_cn" and matches,
    // "pt-BR" matches "pt", while a bare "zh" matches neither Chinese entry and falls through to
    // English.
    const QString lower = code.toLower();
    for (const CodePrefixes &entry : codePrefixes()) {
        for (const QString &prefix : entry.prefixes) {
            if (lower.startsWith(prefix))
                return entry.type;
        }
    }
    return OrvaneQmlEnum::ELanguageEnglish;
}

QString languageNameFromType(int type)
{
    const LanguageForms *forms = formsOf(type);
    return forms ? QString::fromLatin1(forms->name) : QString();
}

QString languageCodeFromType(int type)
{
    const LanguageForms *forms = formsOf(type);
    return forms ? QString::fromLatin1(forms->code) : QString();
}

} // namespace Languages
