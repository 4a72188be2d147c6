#pragma once

#include <QString>

// Conversions between a language's settings code, its English name and its LanguageType.
namespace Languages {

int languageTypeFromName(const QString &name);
int languageTypeFromCode(const QString &code);
// Empty for a type without a name or code.
QString languageNameFromType(int type);
QString languageCodeFromType(int type);

} // namespace Languages

using Languages::languageCodeFromType;
using Languages::languageNameFromType;
using Languages::languageTypeFromCode;
using Languages::languageTypeFromName;
