#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <memory>

class SubtitleListModel;

// An immutable copy of a subtitle list's entries, made on the list's own thread, for the
// threads that compose while the editor keeps changing the list.
class VELRECORDER_CORE_EXPORT SubtitleTrack
{
public:
    struct Entry
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        QString text;
    };

    static std::shared_ptr<const SubtitleTrack> fromList(const SubtitleListModel *list);

    // The text shown at t (start inclusive, end exclusive); empty when none.
    QString textAt(qint64 t) const;
    int count() const { return int(m_entries.size()); }

private:
    QList<Entry> m_entries; // in start order, as the list keeps them
};
