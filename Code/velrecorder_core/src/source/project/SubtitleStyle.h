#pragma once

#include "velrecorder_core_global.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

// How subtitles look ("style" of the project's subtitle record). Sizes are pixels of the canvas.
struct VELRECORDER_CORE_EXPORT SubtitleStyle
{
    QString fontFamily = QStringLiteral("Noto Sans");
    QString fontPath;
    float fontSize = 48;
    QColor textColor = QColor(255, 255, 255);
    QColor outlineColor = QColor(0, 0, 0);
    float outlineWidth = 2;
    QColor backgroundColor = QColor(0, 0, 0, 128);
    bool showBackground = true;
    float backgroundPadding = 10;
    float backgroundCornerRadius = 5;
    int alignment = 1;
    bool bold = true;
    bool italic = false;

    QJsonObject toJson() const;
    static SubtitleStyle fromJson(const QJsonObject &json);
};
