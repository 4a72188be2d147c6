/*
 * Copies a subtitle list into a fixed set of entries and looks up the text for a time by binary
 * search.
 */
#include "SubtitleTrack.h"

#include "subtitles/SubtitleListModel.h"

#include <algorithm>

std::shared_ptr<const SubtitleTrack> SubtitleTrack::fromList(const SubtitleListModel *list)
{
    auto track = std::make_shared<SubtitleTrack>();
    if (!list)
        return track;
    const QList<SubtitleItem> &items = list->items();
    track->m_entries.reserve(items.size());
    for (const SubtitleItem &item : items)
        track->m_entries.append({ item.startTimeMs(), item.endTimeMs(), item.text() });
    return track;
}

QString SubtitleTrack::textAt(qint64 t) const
{
    // The last entry starting at or before t is the only one that can cover it.
    auto it = std::upper_bound(m_entries.cbegin(), m_entries.cend(), t,
                               [](qint64 time, const Entry &e) { return time < e.startMs; });
    if (it == m_entries.cbegin())
        return {};
    --it;
    // With entries 0-1000 and 2000-3000, t = 1500 steps back to the first, whose end has passed,
    // so the result is empty.
    return t < it->endMs ? it->text : QString();
}
