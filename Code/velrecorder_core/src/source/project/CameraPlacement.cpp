/*
 * Computes where the camera overlay sits and how large it is, in fractions of the canvas. Resizing
 * first derives both sides, then asks the position function for the corner that fits the new
 * sides.
 */
#include "CameraPlacement.h"

#include <algorithm>

QPointF cameraPositionForPosType(int type, double w, double h)
{
    // The room left beside and below the overlay: a width of 0.25 leaves 0.75, so TopRight starts
    // at x 0.75 and TopMid at 0.375. The cap at 1 keeps an oversized overlay from getting a
    // negative start.
    const float c = 1.0f - std::min(float(w), 1.0f);
    const float e = 1.0f - std::min(float(h), 1.0f);
    float x = -1.0f;
    float y = -1.0f;
    switch (type) {
    case CameraClip::TopLeft: x = 0; y = 0; break;
    case CameraClip::TopMid: x = c * 0.5f; y = 0; break;
    case CameraClip::TopRight: x = c; y = 0; break;
    case CameraClip::LeftMid: x = 0; y = e * 0.5f; break;
    case CameraClip::Center: x = c * 0.5f; y = e * 0.5f; break;
    case CameraClip::RightMid: x = c; y = e * 0.5f; break;
    case CameraClip::BottomLeft: x = 0; y = e; break;
    case CameraClip::BottomMid: x = c * 0.5f; y = e; break;
    case CameraClip::BottomRight: x = c; y = e; break;
    default: break;
    }
    return QPointF(x, y);
}

float cameraReferenceAspect(const QSize &reference)
{
    if (reference.width() > 0 && reference.height() > 0)
        return float(reference.width()) / float(reference.height());
    return 1.0f;
}

std::optional<QRectF> cameraRectForSize(const QSize &reference, const QRectF &current, int type,
                                        int percent)
{
    const double s = percent / 100.0;
    const float a = cameraReferenceAspect(reference);
    QRectF result = current;
    // Whether the overlay is at least as wide as high is judged in pixels of the reference.
    if (reference.width() * current.width() >= reference.height() * current.height()) {
        if (qFuzzyCompare(current.height(), s))
            return std::nullopt;
        result.setHeight(s);
        // The second side follows from the canvas aspect, not from the old rectangle: 20 percent
        // on 1920 × 1080 gives a height of 0.2 and a width of about 0.356.
        result.setWidth(std::min(double(float(percent) * a) / 100.0, 1.0));
    } else {
        if (qFuzzyCompare(current.width(), s))
            return std::nullopt;
        result.setWidth(s);
        result.setHeight(std::min(double(float(percent) / a) / 100.0, 1.0));
    }
    if (type != CameraClip::Custom) {
        const QPointF corner = cameraPositionForPosType(type, result.width(), result.height());
        // An unknown type yields (-1, -1); the overlay then keeps its corner.
        if (corner.x() >= 0 && corner.y() >= 0)
            result.moveTopLeft(corner);
    }
    return result;
}
