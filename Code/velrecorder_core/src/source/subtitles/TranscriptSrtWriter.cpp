/*
 * Converts the segments of a transcription result into SRT entries, writes them to a file and
 * reports whether that worked.
 */
#include "TranscriptSrtWriter.h"

#include "SrtWriter.h"

#include <QDebug>

bool writeSrtFile(const TranscriptResult &result, const QString &path)
{
    QList<SrtEntry> entries;
    entries.reserve(result.segments.size());
    // Numbering starts at 1, because the first entry sees an empty list.
    for (const TranscriptSegment &segment : result.segments)
        entries.append(SrtEntry{int(entries.size()) + 1, segment.startMs, segment.endMs, segment.text});
    if (!writeSrtEntries(entries, path)) {
        qWarning().noquote() << "无法创建 SRT 文件:" << path;
        return false;
    }
    qDebug().noquote() << "SRT 文件已保存:" << path;
    return true;
}
