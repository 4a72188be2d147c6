#pragma once

#include <cstdint>

struct GPUFrame;

// One layer draw: placement and source crop in fractions (canvas and frame), effects.
struct LayerDrawParams
{
    GPUFrame *frame = nullptr;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    float opacity = 1.0f;
    float rotation = 0.0f;          // degrees, positive turns clockwise on screen
    int32_t zIndex = 0;             // carried for the caller; drawing order is call order
    double cornerRadius = 0.0;      // fraction of half the shorter side
    float cornerRectRatio = 1.0f;   // the layer's width/height
    bool visible = true;
    double zoomCenterX = 0.5;
    double zoomCenterY = 0.5;
    float zoomFactor = 1.0f;
    float blurAmount = 0.0f;
    double motionBlurDirX = 0.0;
    double motionBlurDirY = 0.0;
    float motionBlurAmount = 0.0f;
    double cropX = 0.0;
    double cropY = 0.0;
    double cropWidth = 0.0;         // 0 or less: no crop
    double cropHeight = 0.0;
    bool mirrorHorizontal = false;
    bool shadowEnabled = false;
    float shadowOffsetX = 0.0f;
    float shadowOffsetY = 0.0f;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.6f;
};
