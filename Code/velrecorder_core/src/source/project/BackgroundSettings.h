#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QString>

// The project's background ("background" of the project file).
struct VELRECORDER_CORE_EXPORT BackgroundSettings
{
    enum Type { BuiltInImage = 1, Color = 2, CustomImage = 3 };

    int type = Color;
    QString builtInImageId;
    QString backgroundImagePath;
    QString backgroundColor = QStringLiteral("#1E1E1E");
    int colorType = 1;

    // Only the members that matter for the type are written; reading takes every member.
    QJsonObject toJson() const;
    static BackgroundSettings fromJson(const QJsonObject &json);
};
