/*
 * Converts the subtitle record to and from JSON, leaving the nested style and position to their
 * own types.
 */
#include "SubtitleSettings.h"

QJsonObject SubtitleSettings::toJson() const
{
    return {
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("srtPath"), srtPath },
        { QStringLiteral("style"), style.toJson() },
        { QStringLiteral("position"), position.toJson() },
    };
}

SubtitleSettings SubtitleSettings::fromJson(const QJsonObject &json)
{
    SubtitleSettings subtitle;
    // An absent key means off, although a new object starts with subtitles on.
    subtitle.enabled = json.value(QLatin1String("enabled")).toBool(false);
    subtitle.srtPath = json.value(QLatin1String("srtPath")).toString();
    // Calling the reader with an empty object would instead apply its absent-key values.
    if (json.value(QLatin1String("style")).isObject())
        subtitle.style = SubtitleStyle::fromJson(json.value(QLatin1String("style")).toObject());
    if (json.value(QLatin1String("position")).isObject())
        subtitle.position = SubtitlePosition::fromJson(json.value(QLatin1String("position")).toObject());
    return subtitle;
}
