/*
 * Plain value type for a subtitle box, declared as a metatype so that QVariant can hold it.
 */
#pragma once

#include <QMetaType>
#include <QtGlobal>

// A subtitle box in fractions of the canvas.
struct SubtitleRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const SubtitleRect &o) const
    {
        // The tolerance scales with the smaller value, so 0 equals nothing but 0.
        return qFuzzyCompare(x, o.x) && qFuzzyCompare(y, o.y) && qFuzzyCompare(width, o.width)
            && qFuzzyCompare(height, o.height);
    }
    bool operator!=(const SubtitleRect &o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(SubtitleRect)
