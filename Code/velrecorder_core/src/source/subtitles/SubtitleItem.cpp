/*
 * Construction, copying, assignment and text change of a subtitle entry; a change of text is
 * announced through textChanged.
 */
#include "SubtitleItem.h"

SubtitleItem::SubtitleItem(qint64 startTimeMs, qint64 endTimeMs, const QString &text)
    : m_startTimeMs(startTimeMs)
    , m_endTimeMs(endTimeMs)
{
    setText(text);
}

SubtitleItem::SubtitleItem(const SubtitleItem &other)
    : QObject(other.parent())
    , m_startTimeMs(other.m_startTimeMs)
    , m_endTimeMs(other.m_endTimeMs)
    , m_text(other.m_text)
{
}

SubtitleItem &SubtitleItem::operator=(const SubtitleItem &other)
{
    m_startTimeMs = other.m_startTimeMs;
    m_endTimeMs = other.m_endTimeMs;
    m_text = other.m_text;
    // Sent even when the text stays equal, unlike in setText; the new times have no signal of
    // their own.
    emit textChanged();
    return *this;
}

void SubtitleItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
