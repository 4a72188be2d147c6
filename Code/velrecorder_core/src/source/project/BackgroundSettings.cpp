/*
 * Turns the project background into a JSON object and back. Writing goes by the type, so that a
 * file holds no leftovers of another type, while reading is the same for each type and fills
 * absent members with defaults.
 */
#include "BackgroundSettings.h"

QJsonObject BackgroundSettings::toJson() const
{
    QJsonObject json { { QStringLiteral("type"), type } };
    switch (type) {
    case BuiltInImage:
        json.insert(QStringLiteral("builtInImageId"), builtInImageId);
        json.insert(QStringLiteral("backgroundImagePath"), backgroundImagePath);
        break;
    case CustomImage:
        json.insert(QStringLiteral("backgroundImagePath"), backgroundImagePath);
        break;
    case Color:
        json.insert(QStringLiteral("backgroundColor"), backgroundColor);
        json.insert(QStringLiteral("colorType"), colorType);
        break;
    // A type outside the enumeration is kept: its number alone is written, and fromJson takes it
    // back unchecked.
    default:
        break;
    }
    return json;
}

BackgroundSettings BackgroundSettings::fromJson(const QJsonObject &json)
{
    BackgroundSettings background;
    background.type = json.value(QLatin1String("type")).toInt(Color);
    background.builtInImageId = json.value(QLatin1String("builtInImageId")).toString();
    background.backgroundImagePath = json.value(QLatin1String("backgroundImagePath")).toString();
    background.backgroundColor =
        json.value(QLatin1String("backgroundColor")).toString(QStringLiteral("#1E1E1E"));
    background.colorType = json.value(QLatin1String("colorType")).toInt(0);
    return background;
}
