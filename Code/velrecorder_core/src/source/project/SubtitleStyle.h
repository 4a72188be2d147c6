#pragma once

#include <QColor>
#include <QString>

// The project's subtitle style ("style" of the subtitle settings).
struct SubtitleStyle
{
    QString fontFamily = QStringLiteral("Noto Sans");
    QString fontPath;
    float fontSize = 48.0f;
    QColor textColor = QColor(255, 255, 255, 255);
    QColor outlineColor = QColor(0, 0, 0, 255);
    float outlineWidth = 2.0f;
    QColor backgroundColor = QColor(0, 0, 0, 128);
    bool showBackground = true;
    float backgroundPadding = 10.0f;
    float backgroundCornerRadius = 5.0f;
    int alignment = 1;
    bool bold = true;
    bool italic = false;
};
