/*
 * Turns the text of a theme value into a QVariant of the wanted type, with rules per type id for
 * texts, colours, booleans, numbers and URLs, and QVariant's own conversion for the rest.
 */
#include "ThemeValue.h"

#include <QColor>
#include <QUrl>

#include <cmath>

bool ThemeValue::convert(const QString &text, QMetaType type, QVariant &out)
{
    switch (type.id()) {
    case QMetaType::QVariant:
    case QMetaType::QString:
        out = text;
        return true;
    case QMetaType::QColor: {
        const QColor color = QColor::fromString(text);
        if (!color.isValid())
            return false;
        out = color;
        return true;
    }
    case QMetaType::Bool:
        // Only these two exact spellings pass; QVariant's own conversion would take "True" or
        // "yes", and nearly any other text, as true.
        if (text == u"true" || text == u"false") {
            out = text == u"true";
            return true;
        }
        return false;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long: {
        bool ok = false;
        qlonglong whole = text.toLongLong(&ok);
        if (!ok) {
            const double real = text.toDouble(&ok);
            if (!ok || !std::isfinite(real))
                return false;
            whole = std::llround(real);
        }
        out = QVariant(whole);
        return out.convert(type);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double real = text.toDouble(&ok);
        if (!ok)
            return false;
        out = QVariant(real);
        return out.convert(type);
    }
    case QMetaType::QUrl:
        out = QUrl(text);
        return true;
    default:
        out = text;
        return out.convert(type);
    }
}
