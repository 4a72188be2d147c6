#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace ThemeValue {

// Converts a theme file's text to a property's type as the property system does, with reals
// written as "8.0" accepted for whole-number properties. False when the text does not convert.
bool convert(const QString &text, QMetaType type, QVariant &out);

} // namespace ThemeValue
