#pragma once

#include "SubtitleRect.h"
#include "project/SubtitlePosition.h"
#include "project/SubtitleStyle.h"
#include "velrecorder_core_global.h"

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <functional>

// Decides where the subtitle box lies for a text: measured and wrapped text plus padding, width
// limited, centred or at a fixed x, at a fixed y, kept inside the canvas. Owned and used by one
// composing thread.
class VELRECORDER_CORE_EXPORT SubtitleLayoutManager : public QObject
{
    Q_OBJECT
public:
    // (text, font family, font size, bold, italic, maximum width) -> size in pixels.
    using MeasureFunction = std::function<QSizeF(const QString &, const QString &, float, bool, bool, float)>;

    SubtitleLayoutManager();

    SubtitleRect setSubtitleText(const QString &text);
    void setCanvasSize(const QSize &size);
    void setStyle(const SubtitleStyle &style);
    void setPosition(const SubtitlePosition &position);
    void setMeasureFunction(MeasureFunction measure) { m_measure = std::move(measure); }

    QSizeF measureText(const QString &text);
    SubtitleRect computeRect(const QSizeF &textSize) const;

    QSize canvasSize() const { return m_canvasSize; }
    SubtitleRect currentRect() const { return m_rect; }

signals:
    void subtitleRectChanged(SubtitleRect rect, QString text);
    void subtitleRectPixelsChanged(QRectF rect, QString text);

private:
    float padding() const;

    QSize m_canvasSize;
    SubtitlePosition m_position;
    SubtitleStyle m_style;
    QString m_text;
    SubtitleRect m_rect;
    QFont m_font;
    bool m_fontDirty = true;
    MeasureFunction m_measure;
};
