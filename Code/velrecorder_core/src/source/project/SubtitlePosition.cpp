/*
 * Converts the subtitle position to and from JSON, writing only the newer width key.
 */
#include "SubtitlePosition.h"

QJsonObject SubtitlePosition::toJson() const
{
    return {
        { QStringLiteral("horizontalCenter"), horizontalCenter },
        { QStringLiteral("x"), double(x) },
        { QStringLiteral("y"), double(y) },
        { QStringLiteral("maxWidth"), double(maxWidth) },
    };
}

SubtitlePosition SubtitlePosition::fromJson(const QJsonObject &json)
{
    SubtitlePosition position;
    // Absent keys take these values, not the member initialisers: x becomes 0.5, not 0.1.
    position.horizontalCenter = json.value(QLatin1String("horizontalCenter")).toBool(true);
    position.x = float(json.value(QLatin1String("x")).toDouble(0.5));
    position.y = float(json.value(QLatin1String("y")).toDouble(0.85));
    // With only "width" at 0.6 the result is 0.6; with neither key it is 0.9.
    const QLatin1String widthKey(json.contains(QLatin1String("maxWidth")) ? "maxWidth" : "width");
    position.maxWidth = float(json.value(widthKey).toDouble(0.9));
    return position;
}
