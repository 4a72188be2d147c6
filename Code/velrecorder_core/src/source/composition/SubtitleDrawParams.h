#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One subtitle draw: the box in canvas fractions, font and colours (straight alpha, 0..1).
struct SubtitleDrawParams
{
    QString text;
    float x = 0.0f;
    float y = 0.85f;
    float width = 1.0f;
    float height = 0.15f;
    QString fontFamily = QStringLiteral("Noto Sans");
    float fontSize = 48.0f;         // pixels of the canvas
    bool bold = false;
    bool italic = false;
    std::array<float, 4> textColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 2.0f;
    bool showBackground = false;
    std::array<float, 4> backgroundColor{0.0f, 0.0f, 0.0f, 0.5f};
    float backgroundPadding = 10.0f;
    float backgroundCornerRadius = 5.0f;
    int32_t alignment = 1;          // 0 left, 2 right, anything else centred
};
