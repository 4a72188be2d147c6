#pragma once

// Where the subtitle box goes, in fractions of the canvas ("position" of the subtitle settings).
struct SubtitlePosition
{
    bool horizontalCenter = true;
    float x = 0.1f;
    float y = 0.8f;
    float maxWidth = 0.5f;
};
