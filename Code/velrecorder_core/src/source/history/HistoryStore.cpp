/*
 * Keeps one JSON array of history rows consistent between two processes. Writing goes through
 * synchronize(), which holds the lock from the read through the merge to the write, so the rows it
 * merged against are still those in the file when it is replaced. read() takes no lock of its own
 * and tells an empty list (a valid file without rows) from nothing (no usable file). merge()
 * touches neither the file nor a member, so its result depends on its three arguments alone.
 */
#include "HistoryStore.h"

#include "common/AtomicFileWrite.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

#include <algorithm>

namespace {

// Long enough for the other program's write of a few hundred rows on a loaded machine.
constexpr int kLockWaitMs = 10000;

} // namespace

HistoryStore::HistoryStore(const QString &filePath)
    : m_filePath(filePath)
{
}

std::optional<QList<HistoryEntry>> HistoryStore::read() const
{
    QFile file(m_filePath);
    if (!file.exists()) {
        qDebug() << "[History] 存储文件不存在，跳过加载:" << m_filePath;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[History] 无法打开存储文件:" << m_filePath;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "[History] 解析存储文件失败:" << error.errorString();
        return std::nullopt;
    }
    if (!document.isArray()) {
        qWarning() << "[History] 存储文件格式错误，期望数组";
        return std::nullopt;
    }
    QList<HistoryEntry> entries;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        const HistoryEntry entry = HistoryEntry::fromJson(value.toObject());
        // The path is the key of the merge, so a row without one could not be matched with
        // anything.
        if (!entry.filePath.isEmpty())
            entries.append(entry);
    }
    return entries;
}

std::optional<QList<HistoryEntry>> HistoryStore::synchronize(
    const QHash<QString, HistoryEntry> &base, const QList<HistoryEntry> &mine) const
{
    // Released by its destructor on each return below, which keeps it held until the write has
    // finished or failed.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        qWarning() << "[History] 无法锁定存储文件:" << m_filePath << "error:" << int(lock.error());
        return std::nullopt;
    }
    // A file that is missing or unreadable holds nothing of the other program's to keep.
    const QList<HistoryEntry> theirs = read().value_or(QList<HistoryEntry>());
    const QList<HistoryEntry> merged = merge(base, mine, theirs);

    QJsonArray array;
    for (const HistoryEntry &entry : merged)
        array.append(entry.toJson());
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Indented);
    QString error;
    if (AtomicFileWrite::write(m_filePath, text, &error) != AtomicFileWrite::Written) {
        qWarning() << "[History] 无法保存:" << m_filePath << error;
        return std::nullopt;
    }
    return merged;
}

QList<HistoryEntry> HistoryStore::merge(const QHash<QString, HistoryEntry> &base,
                                        const QList<HistoryEntry> &mine,
                                        const QList<HistoryEntry> &theirs)
{
    // Of several rows in the file with one path the first counts; `taken` does the same for the
    // rows of this process.
    QHash<QString, HistoryEntry> theirsByPath;
    for (const HistoryEntry &entry : theirs) {
        if (!theirsByPath.contains(entry.filePath))
            theirsByPath.insert(entry.filePath, entry);
    }

    QList<HistoryEntry> result;
    QSet<QString> taken;
    for (const HistoryEntry &entry : mine) {
        if (taken.contains(entry.filePath))
            continue;
        const auto known = base.constFind(entry.filePath);
        const auto other = theirsByPath.constFind(entry.filePath);
        if (other == theirsByPath.constEnd()) {
            if (known != base.constEnd())
                continue; // removed by the other program
            result.append(entry);
        } else {
            // Example: base has duration 5 for a path. If this process still has 5 and the file
            // says 8, the result is 8; if this process has 6, the result is 6, whatever the file
            // says. A path absent from base was added here and counts as changed.
            const bool changedHere = known == base.constEnd() || known.value() != entry;
            result.append(changedHere ? entry : other.value());
        }
        taken.insert(entry.filePath);
    }
    // What is left are paths without a row here. One that base knows was removed by this process
    // and must not come back; one that base lacks is new from the other side.
    for (const HistoryEntry &entry : theirs) {
        if (taken.contains(entry.filePath) || base.contains(entry.filePath))
            continue; // ours, or removed here
        result.append(entry);
        taken.insert(entry.filePath);
    }
    // Stable, so rows with equal times keep the order built above: this process's rows first, then
    // those found only in the file.
    std::stable_sort(result.begin(), result.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        return a.modifiedTime > b.modifiedTime;
    });
    return result;
}
