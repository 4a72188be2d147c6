/*
 * Converts the subtitle look to and from JSON, with colours as text and each absent key given its
 * own default. The two colour helpers belong together: what colorText writes, readColor can read
 * back with its alpha.
 */
#include "SubtitleStyle.h"

namespace {

// "#aarrggbb", lower case.
QString colorText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// A missing key, a value that is not text and text that names no colour all give an invalid QColor
// and so the fallback. "#80000000" reads as black with alpha 128.
QColor readColor(const QJsonObject &json, QLatin1String key, const QColor &fallback)
{
    const QColor color = QColor::fromString(json.value(key).toString());
    return color.isValid() ? color : fallback;
}

} // namespace

QJsonObject SubtitleStyle::toJson() const
{
    return {
        { QStringLiteral("fontFamily"), fontFamily },
        { QStringLiteral("fontPath"), fontPath },
        { QStringLiteral("fontSize"), double(fontSize) },
        { QStringLiteral("textColor"), colorText(textColor) },
        { QStringLiteral("outlineColor"), colorText(outlineColor) },
        { QStringLiteral("outlineWidth"), double(outlineWidth) },
        { QStringLiteral("backgroundColor"), colorText(backgroundColor) },
        { QStringLiteral("showBackground"), showBackground },
        { QStringLiteral("backgroundPadding"), double(backgroundPadding) },
        { QStringLiteral("backgroundCornerRadius"), double(backgroundCornerRadius) },
        { QStringLiteral("alignment"), alignment },
        { QStringLiteral("bold"), bold },
        { QStringLiteral("italic"), italic },
    };
}

SubtitleStyle SubtitleStyle::fromJson(const QJsonObject &json)
{
    // Each field is assigned below, so the member initialisers do not show through. That matters
    // for "showBackground" and "bold": absent keys read as false, while a new style starts with
    // true.
    SubtitleStyle style;
    style.fontFamily = json.value(QLatin1String("fontFamily")).toString(QStringLiteral("Noto Sans"));
    style.fontPath = json.value(QLatin1String("fontPath")).toString();
    style.fontSize = float(json.value(QLatin1String("fontSize")).toDouble(48));
    style.textColor = readColor(json, QLatin1String("textColor"), QColor(255, 255, 255));
    style.outlineColor = readColor(json, QLatin1String("outlineColor"), QColor(0, 0, 0));
    style.outlineWidth = float(json.value(QLatin1String("outlineWidth")).toDouble(2));
    style.backgroundColor = readColor(json, QLatin1String("backgroundColor"), QColor(0, 0, 0, 128));
    style.showBackground = json.value(QLatin1String("showBackground")).toBool(false);
    style.backgroundPadding = float(json.value(QLatin1String("backgroundPadding")).toDouble(10));
    style.backgroundCornerRadius =
        float(json.value(QLatin1String("backgroundCornerRadius")).toDouble(5));
    style.alignment = json.value(QLatin1String("alignment")).toInt(1);
    style.bold = json.value(QLatin1String("bold")).toBool(false);
    style.italic = json.value(QLatin1String("italic")).toBool(false);
    return style;
}
