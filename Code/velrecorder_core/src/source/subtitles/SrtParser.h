#pragma once

#include "SrtEntry.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

// Reads SRT text (CR LF, LF or lone CR line ends); broken entries are skipped with a warning.
class VELRECORDER_CORE_EXPORT SrtParser
{
public:
    bool parseSrt(const QString &text);
    const QList<SrtEntry> &entries() const { return m_entries; }
    QString errorString() const { return m_error; }

    // "h:mm:ss,mmm" (or with a full stop) to milliseconds; -1 when the text holds no time.
    static int64_t parseSrtTime(const QString &text);

private:
    QList<SrtEntry> m_entries;
    QString m_error;
};
