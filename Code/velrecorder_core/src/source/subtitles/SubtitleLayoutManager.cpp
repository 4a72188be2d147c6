/*
 * Turns a subtitle text into a box in fractions of the canvas. setSubtitleText is the centre: it
 * measures the text in pixels, lets computeRect scale and clamp the result, and emits the box in
 * fractions and in pixels. The setters store their value and run it again with the kept text, so a
 * new canvas, style or position moves the box without a new text.
 */
#include "SubtitleLayoutManager.h"

#include <QFontMetricsF>

SubtitleLayoutManager::SubtitleLayoutManager() = default;

float SubtitleLayoutManager::padding() const
{
    return m_style.showBackground ? m_style.backgroundPadding : 0.0f;
}

void SubtitleLayoutManager::setCanvasSize(const QSize &size)
{
    if (size == m_canvasSize)
        return;
    m_canvasSize = size;
    // An invalid size goes through as well: measuring then gives nothing and the box becomes
    // empty.
    if (!m_text.isEmpty())
        setSubtitleText(m_text);
}

void SubtitleLayoutManager::setStyle(const SubtitleStyle &style)
{
    m_style = style;
    m_fontDirty = true;
    if (!m_text.isEmpty() && m_canvasSize.isValid())
        setSubtitleText(m_text);
}

void SubtitleLayoutManager::setPosition(const SubtitlePosition &position)
{
    m_position = position;
    if (!m_text.isEmpty() && m_canvasSize.isValid())
        setSubtitleText(m_text);
}

QSizeF SubtitleLayoutManager::measureText(const QString &text)
{
    if (!m_canvasSize.isValid() || m_canvasSize.isEmpty() || text.isEmpty())
        return {};
    // On a canvas 1920 wide with maxWidth 0.8 and padding 10, the text gets 1536 - 20 = 1516
    // pixels. The floor of 1 keeps the wrap width positive when the padding uses it all up.
    const float maxWidth = std::max(1.0f, float(m_canvasSize.width()) * m_position.maxWidth - 2.0f * padding());
    if (m_measure)
        return m_measure(text, m_style.fontFamily, m_style.fontSize, m_style.bold, m_style.italic, maxWidth);
    if (m_fontDirty) {
        m_font = QFont(m_style.fontFamily);
        m_font.setPixelSize(std::max(1, int(m_style.fontSize)));
        m_font.setBold(m_style.bold);
        m_font.setItalic(m_style.italic);
        m_fontDirty = false;
    }
    const QRectF bounds = QFontMetricsF(m_font).boundingRect(QRectF(0, 0, maxWidth, 100000),
                                                             Qt::AlignCenter | Qt::TextWordWrap, text);
    return bounds.size();
}

SubtitleRect SubtitleLayoutManager::computeRect(const QSizeF &textSize) const
{
    SubtitleRect r;
    if (!m_canvasSize.isValid() || m_canvasSize.isEmpty() || textSize.width() <= 0 || textSize.height() <= 0)
        return r;
    const float P = padding();
    // The cap matters when a word too long to wrap measures wider than the limit.
    r.width = std::min((2.0f * P + float(textSize.width())) / float(m_canvasSize.width()), m_position.maxWidth);
    r.height = (2.0f * P + float(textSize.height())) / float(m_canvasSize.height());
    r.x = m_position.horizontalCenter ? 0.5f - r.width / 2.0f : m_position.x;
    r.y = m_position.y;
    if (r.x > 1.0f - r.width)
        r.x = 1.0f - r.width;
    if (r.x < 0.0f)
        r.x = 0.0f;
    if (r.y > 1.0f - r.height)
        r.y = 1.0f - r.height;
    // The lower bound comes last, so a box taller than the canvas starts at its top: height 1.2
    // gives y = -0.2, then 0.
    if (r.y < 0.0f)
        r.y = 0.0f;
    return r;
}

SubtitleRect SubtitleLayoutManager::setSubtitleText(const QString &text)
{
    const QString oldText = m_text;
    const SubtitleRect oldRect = m_rect;
    m_text = text;
    m_rect = text.isEmpty() ? SubtitleRect() : computeRect(measureText(text));
    if (m_rect == oldRect && m_text == oldText)
        return m_rect;

    emit subtitleRectChanged(m_rect, m_text);
    QRectF pixels;
    if (m_canvasSize.isValid() && !m_canvasSize.isEmpty()) {
        const float W = float(m_canvasSize.width());
        const float H = float(m_canvasSize.height());
        pixels = QRectF(double(m_rect.x * W), double(m_rect.y * H), double(m_rect.width * W),
                        double(m_rect.height * H));
    }
    emit subtitleRectPixelsChanged(pixels, m_text);
    return m_rect;
}
