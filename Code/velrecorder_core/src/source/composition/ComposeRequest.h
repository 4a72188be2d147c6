#pragma once

#include <QSize>

#include <array>
#include <cstdint>

// One frame to compose. Layer frames, the cursor and subtitles follow the source time; zoom
// events and camera clips the timeline time.
struct ComposeRequest
{
    int64_t sourceTimeMs = 0;
    int64_t timelineTimeMs = 0;
    bool motionBlur = false;
    float clearAlpha = 0.0f;
    bool cameraOnly = false; // layers only: no background, cursor or subtitles
    bool shadowEnabled = false;
    std::array<float, 4> shadowParams { 0.0f, 0.0f, 0.0f, 0.0f }; // offset x, y, blur, opacity
    QSize outputSize; // the frame's pixels when fewer than the canvas's; empty: the canvas
};
