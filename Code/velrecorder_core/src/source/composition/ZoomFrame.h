#pragma once

// The zoom of one screen layer for one frame: factor, centre in texture fractions, and the blur
// values the compositor uses while the view zooms or pans.
struct ZoomFrame
{
    float zoomFactor = 1.0f;
    double zoomCenterX = 0.5;
    double zoomCenterY = 0.5;
    float blurAmount = 0.0f;
    double motionBlurDirX = 0.0;
    double motionBlurDirY = 0.0;
    float motionBlurAmount = 0.0f;
};
