/*
 * Turns INI text into sections of key and value strings and answers lookups in them. parse() goes
 * line by line and does not give up on a bad line, but records it as a problem. load() puts a
 * cache in front of it that is shared by the whole process and guarded by a mutex, so callers
 * share one read-only parse. find() then searches up to four sections in order of priority.
 */
#include "ThemeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

namespace {

QByteArrayView withoutBom(QByteArrayView content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        return content.sliced(3);
    return content;
}

} // namespace

ThemeFile ThemeFile::parse(const QByteArray &content)
{
    ThemeFile file;
    Section *current = nullptr;
    bool insideBadHeader = false;
    const QByteArrayView text = withoutBom(content);
    int lineNumber = 0;
    qsizetype start = 0;
    // The comparison includes the end, so the text after the last line break counts as a line even
    // when empty. For "a\n", of size 2, the passes start at 0 and 2, and start then becomes 3 and
    // ends the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView raw = text.sliced(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (raw.endsWith('\r'))
            raw.chop(1);

        // A new decoder for each line keeps an error from spilling into the next. Splitting the
        // bytes first is sound, as a line break byte never occurs inside a longer UTF-8 sequence.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            file.m_problems.append({lineNumber, QStringLiteral("not UTF-8")});
            continue;
        }
        // A semicolon starts a comment anywhere in the line, so a value cannot contain one.
        const qsizetype comment = line.indexOf(u';');
        if (comment >= 0)
            line.truncate(comment);
        if (line.trimmed().isEmpty())
            continue;

        const qsizetype open = line.indexOf(u'[');
        const qsizetype close = line.indexOf(u']');
        // Both brackets anywhere make the line a header: "a=[1]" is taken as one outside the first
        // column, not as a key line.
        if (open >= 0 && close >= 0) {
            if (open != 0 || close < open) {
                // Its key lines would otherwise land in the section above it.
                file.m_problems.append({lineNumber, QStringLiteral("section header not starting in the first column")});
                current = nullptr;
                insideBadHeader = true;
                continue;
            }
            const QString name = line.mid(1, close - 1);
            // The pointer into the hash stays good until the next header, since no section is
            // added in between, and that header sets it anew.
            current = &file.m_sections[name];
            current->clear(); // a repeated header replaces the section
            insideBadHeader = false;
            continue;
        }

        // The last equals sign divides the line: "a=b=1" gives the key "a=b" and the value "1".
        const qsizetype equals = line.lastIndexOf(u'=');
        if (equals < 0) {
            file.m_problems.append({lineNumber, QStringLiteral("neither a section header nor a key line")});
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty()) {
            file.m_problems.append({lineNumber, QStringLiteral("key line without a key")});
            continue;
        }
        if (!current) {
            // Lines below a bad header are dropped quietly, as the header itself has been
            // reported.
            if (!insideBadHeader)
                file.m_problems.append({lineNumber, QStringLiteral("key line before any section header")});
            continue;
        }
        current->insert(key, line.mid(equals + 1).trimmed());
    }
    // A section without key lines does not exist.
    file.m_sections.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    return file;
}

std::shared_ptr<const ThemeFile> ThemeFile::load(const QString &path)
{
    struct Cached
    {
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<const ThemeFile> file;
    };
    static QMutex mutex;
    static QHash<QString, Cached> cache;

    const QFileInfo info(path);
    const bool inResources = path.startsWith(u':');
    // Resources are built into the program, so they get an empty time and match on path and size
    // alone.
    const QDateTime modified = inResources ? QDateTime() : info.lastModified();
    const qint64 size = info.size();
    {
        // The lock is released before the file is read. Two threads may then parse the same file
        // at once; the later insert replaces the earlier, and both results stay usable.
        QMutexLocker lock(&mutex);
        const auto found = cache.constFind(path);
        if (found != cache.cend() && found->modified == modified && found->size == size)
            return found->file;
    }

    QFile input(path);
    // A failure is not cached, so the next call tries again.
    if (!input.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Toou2D] cannot read theme file" << path << ":" << input.errorString();
        return nullptr;
    }
    auto parsed = std::make_shared<ThemeFile>(parse(input.readAll()));
    for (const Problem &problem : parsed->problems())
        qWarning().noquote() << QStringLiteral("[Toou2D] %1:%2: %3, line skipped")
                                    .arg(path)
                                    .arg(problem.line)
                                    .arg(problem.reason);
    QMutexLocker lock(&mutex);
    // The time and size were taken before reading. A file changed meanwhile is stored under its
    // old stamp and is read again next time.
    cache.insert(path, {modified, size, parsed});
    return parsed;
}

const ThemeFile::Section *ThemeFile::section(const QString &name) const
{
    const auto found = m_sections.constFind(name);
    return found == m_sections.cend() ? nullptr : &found.value();
}

const QString *ThemeFile::find(const QString &group, const QString &state, const QString &key) const
{
    const QString stateSuffix = u':' + state;
    const QString candidates[] = {group + stateSuffix, stateSuffix, group, QStringLiteral("GENERAL")};
    for (int i = 0; i < 4; ++i) {
        // Without a group only the sections for every group can serve.
        if (group.isEmpty() && (i == 0 || i == 2))
            continue;
        // The search falls through for each key separately: if "button:hover" holds only color,
        // width can still come from "button".
        if (const Section *candidate = section(candidates[i])) {
            const auto value = candidate->constFind(key);
            if (value != candidate->cend())
                return &value.value();
        }
    }
    return nullptr;
}
