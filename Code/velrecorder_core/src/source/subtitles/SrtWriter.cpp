/*
 * Turns subtitle entries into SRT text: srtBytes builds the whole document in memory, formatting
 * both times of each entry with formatSrtTime, and writeSrtEntries puts those bytes on disk in one
 * replacing step.
 */
#include "SrtWriter.h"

#include <QSaveFile>
#include <QStringList>

QString formatSrtTime(int64_t ms)
{
    // For 3723045 ms the parts are 1, 2, 3 and 45, which gives "01:02:03,045".
    const int64_t hours = ms / 3600000;
    const int64_t minutes = (ms % 3600000) / 60000;
    const int64_t seconds = (ms % 60000) / 1000;
    const int64_t millis = ms % 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

QByteArray srtBytes(const QList<SrtEntry> &entries)
{
    QString out;
    int n = 0;
    for (const SrtEntry &e : entries) {
        QString text = e.text;
        // CR LF goes first, so that a pair counts as one break and not two.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = text.split(QLatin1Char('\n'));
        // A text of a single line is kept even when blank.
        if (lines.size() > 1)
            lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
        out += QString::number(++n) + QLatin1String("\r\n");
        out += formatSrtTime(e.startMs) + QLatin1String(" --> ") + formatSrtTime(e.endMs) + QLatin1String("\r\n");
        out += lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return out.toUtf8();
}

bool writeSrtEntries(const QList<SrtEntry> &entries, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = srtBytes(entries);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Only the commit puts the new content at the path.
    return file.commit();
}
