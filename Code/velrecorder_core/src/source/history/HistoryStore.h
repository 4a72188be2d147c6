#pragma once

#include "velrecorder_core_global.h"
#include "history/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The file "history.json", shared by the recorder and the editor, which run as two processes.
// Each writer takes a lock file, re-reads what the other may have written, merges its own
// changes in and replaces the file atomically, so neither drops the other's entries.
class VELRECORDER_CORE_EXPORT HistoryStore
{
public:
    explicit HistoryStore(const QString &filePath);

    QString filePath() const { return m_filePath; }

    // The entries of the file (elements without a "filePath" dropped), or nothing when the
    // file is missing or unreadable (logged).
    std::optional<QList<HistoryEntry>> read() const;

    // Under the lock: reads the file, merges `mine` into it (see merge) and writes the result.
    // Returns the entries now in the file, or nothing when it could not be written (logged;
    // the file is unchanged).
    std::optional<QList<HistoryEntry>> synchronize(const QHash<QString, HistoryEntry> &base,
                                                   const QList<HistoryEntry> &mine) const;

    // Three-way merge by file path. base: the entries as this process last saw the file;
    // mine: this process's rows; theirs: the file now. A path this process changed or added
    // takes its values; a path only the other changed takes theirs; a path removed on one side
    // and untouched on the other goes. Result sorted by modifiedTime, newest first.
    static QList<HistoryEntry> merge(const QHash<QString, HistoryEntry> &base,
                                     const QList<HistoryEntry> &mine,
                                     const QList<HistoryEntry> &theirs);

private:
    QString m_filePath;
};
