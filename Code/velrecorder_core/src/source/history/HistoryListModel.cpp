/*
 * Keeps the history rows in memory in step with a JSON file that another program may also write.
 * load() replaces the rows with the file's. Adding, removing and renaming change m_items first,
 * announce it to views and then call save(), which gives HistoryStore both the current rows and
 * m_synced, the entries last seen in the file. The merged result goes through adopt(), which
 * reuses row objects and resets the model only when the set of rows differs. A save can therefore
 * add, drop or move rows, and a row number taken before it may no longer match afterwards.
 */
#include "HistoryListModel.h"

#include "history/HistoryStore.h"
#include "history/ProjectFilesRemover.h"
#include "history/ProjectSummary.h"
#include "values/HistoryItemInfo.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

HistoryEntry entryOf(const HistoryItemInfo *item)
{
    return { item->filePath(), item->projectName(), item->createdTime(), item->modifiedTime() };
}

QString timeText(qint64 ms)
{
    if (ms <= 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Works on its own copy of the list, so callers can pass m_items and decide how to announce the
// new order. The sort is stable: rows with equal times keep their relative order.
QList<HistoryItemInfo *> newestFirst(QList<HistoryItemInfo *> items)
{
    std::stable_sort(items.begin(), items.end(), [](const HistoryItemInfo *a, const HistoryItemInfo *b) {
        return a->modifiedTime() > b->modifiedTime();
    });
    return items;
}

// A missing file gives 0, the same value HistoryEntry uses for an unknown time.
qint64 lastModifiedMs(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

} // namespace

HistoryListModel::HistoryListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_storagePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
    qDebug() << "[History] 存储路径:" << m_storagePath;
    load();
}

HistoryListModel::~HistoryListModel()
{
    // Saving must come before clearing: with m_items empty and m_synced still full, the merge
    // would be given a list from which every known row is gone.
    save();
    clear();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const HistoryItemInfo *item = m_items.at(index.row());
    switch (role) {
    case ProjectNameRole: return item->projectName();
    case FilePathRole: return item->filePath();
    case CreatedTimeRole: return item->createdTime();
    case ModifiedTimeRole: return item->modifiedTime();
    case DurationRole: return item->duration();
    case ThumbnailPathRole: return item->thumbnailPath();
    case CreatedTimeStringRole: return timeText(item->createdTime());
    case ModifiedTimeStringRole: return timeText(item->modifiedTime());
    case DurationStringRole: return durationText(item->duration());
    // Asked of the disk on each call rather than stored in the item, so the answer can change
    // without a dataChanged signal.
    case FileExistsRole: return QFileInfo::exists(item->filePath());
    default: return QVariant();
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    static const QHash<int, QByteArray> names {
        { ProjectNameRole, "projectName" },
        { FilePathRole, "filePath" },
        { CreatedTimeRole, "createdTime" },
        { ModifiedTimeRole, "modifiedTime" },
        { DurationRole, "duration" },
        { ThumbnailPathRole, "thumbnailPath" },
        { CreatedTimeStringRole, "createdTimeString" },
        { ModifiedTimeStringRole, "modifiedTimeString" },
        { DurationStringRole, "durationString" },
        { FileExistsRole, "fileExists" },
    };
    return names;
}

void HistoryListModel::setStoragePath(const QString &path)
{
    if (m_storagePath == path)
        return;
    m_storagePath = path;
    // Another folder is another file: nothing this model saw of the old one applies there.
    m_synced.clear();
    emit storagePathChanged();
    load();
}

QString HistoryListModel::historyFilePath() const
{
    const QString folder = m_storagePath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : m_storagePath;
    return QDir(folder).filePath(QStringLiteral("history.json"));
}

// Compares the path text exactly, so another spelling of the same file is not found here;
// updateProjectName() adds its own lookup for that case.
int HistoryListModel::indexOfPath(const QString &filePath) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row)->filePath() == filePath)
            return row;
    }
    return -1;
}

// Fills the gaps an entry may have: an empty name becomes the file name without its last suffix
// ("demo.v1.json" gives "demo.v1"), and a time of 0 becomes the file's modification time. A
// project that cannot be read still gets a row, with duration and thumbnail left at the item's
// defaults.
HistoryItemInfo *HistoryListModel::makeItem(const HistoryEntry &entry)
{
    auto *item = new HistoryItemInfo;
    item->setParent(this);
    item->setFilePath(entry.filePath);
    item->setProjectName(entry.projectName.isEmpty()
                             ? QFileInfo(entry.filePath).completeBaseName()
                             : entry.projectName);
    const qint64 fileTime = lastModifiedMs(entry.filePath);
    item->setCreatedTime(entry.createdTime != 0 ? entry.createdTime : fileTime);
    item->setModifiedTime(entry.modifiedTime != 0 ? entry.modifiedTime : fileTime);
    if (const std::optional<ProjectSummary> project = ProjectSummary::read(entry.filePath, false)) {
        item->setDuration(project->duration);
        item->setThumbnailPath(project->thumbnailPath);
    }
    return item;
}


void HistoryListModel::load()
{
    const std::optional<QList<HistoryEntry>> entries = HistoryStore(historyFilePath()).read();
    // A failed read returns before the reset, so the rows already shown stay in place instead of
    // turning into an empty history.
    if (!entries)
        return;
    beginResetModel();
    qDeleteAll(m_items);
    m_items.clear();
    m_synced.clear();
    for (const HistoryEntry &entry : *entries) {
        m_items.append(makeItem(entry));
        // Stores the entry as read, not the values makeItem() filled in. A name or time completed
        // there therefore differs from m_synced when the next save compares the two.
        m_synced.insert(entry.filePath, entry);
    }
    m_items = newestFirst(m_items);
    endResetModel();
    emit countChanged();
    qDebug() << "[History] 加载完成" << m_items.size() << "条";
}

void HistoryListModel::save()
{
    const QString path = historyFilePath();
    const QFileInfo fileInfo(path);
    if (!fileInfo.absoluteDir().exists()) {
        qWarning() << "[History] 存储目录不存在，正在创建:" << fileInfo.absolutePath();
        QDir().mkpath(fileInfo.absolutePath());
    }
    // Times are taken from disk before the merge so that a project edited since the last save can
    // move up the list. A row whose file is missing keeps the time it had.
    for (HistoryItemInfo *item : std::as_const(m_items)) {
        if (!item->filePath().isEmpty() && QFileInfo::exists(item->filePath()))
            item->setModifiedTime(lastModifiedMs(item->filePath()));
    }
    QList<HistoryEntry> mine;
    for (const HistoryItemInfo *item : std::as_const(m_items))
        mine.append(entryOf(item));

    const std::optional<QList<HistoryEntry>> written = HistoryStore(path).synchronize(m_synced, mine);
    if (!written) {
        // Not written: keep showing our rows in their new order; the next save tries again.
        reorder(newestFirst(m_items));
        return;
    }
    adopt(*written);
    qDebug() << "[History] 保存完成" << m_items.size() << "条";
}

// Makes the rows what the file now holds: the other program's additions come in, its
// removals go, and everything is in the file's order (newest first).
void HistoryListModel::adopt(const QList<HistoryEntry> &entries)
{
    m_synced.clear();
    for (const HistoryEntry &entry : entries)
        m_synced.insert(entry.filePath, entry);

    QList<HistoryItemInfo *> ordered;
    // Holds the rows not matched yet. Each match is taken out, so one item cannot serve two
    // entries, and what is left at the end are the rows the file no longer has.
    QList<HistoryItemInfo *> unused = m_items;
    // Equal counts alone do not prove equal rows; each entry must also find an item. With rows A,
    // B and file entries B, C the counts agree, but C is not found, so the flag turns false: B is
    // reused, C is made and A, left in unused, is deleted.
    bool sameRows = entries.size() == m_items.size();
    for (const HistoryEntry &entry : entries) {
        const auto found = std::find_if(unused.begin(), unused.end(), [&](HistoryItemInfo *item) {
            return item->filePath() == entry.filePath;
        });
        if (found == unused.end()) {
            sameRows = false;
            ordered.append(nullptr); // made below, inside the reset
            continue;
        }
        HistoryItemInfo *item = *found;
        unused.erase(found);
        item->setProjectName(entry.projectName);
        item->setCreatedTime(entry.createdTime);
        item->setModifiedTime(entry.modifiedTime);
        ordered.append(item);
    }

    // Names and times may have been rewritten above even when the order is the same, so all rows
    // are announced as changed. The count is the same, hence no countChanged.
    if (sameRows) {
        reorder(ordered);
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1));
        return;
    }

    beginResetModel();
    for (int i = 0; i < ordered.size(); ++i) {
        if (!ordered.at(i))
            ordered[i] = makeItem(entries.at(i));
    }
    // Deleted inside the reset, when views have already been told to drop what they knew of the
    // old rows.
    qDeleteAll(unused);
    m_items = ordered;
    endResetModel();
    emit countChanged();
}

// The same rows in another order, announced as a sort so that views keep their selection.
void HistoryListModel::reorder(const QList<HistoryItemInfo *> &ordered)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    // old.row() refers to the old order, so the new positions must be worked out before m_items is
    // replaced. With rows A, B, C becoming C, A, B, an index on B goes from row 1 to row 2. This
    // relies on ordered holding the same item pointers as m_items.
    for (const QModelIndex &old : before)
        after.append(index(int(ordered.indexOf(m_items.at(old.row())))));
    m_items = ordered;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool HistoryListModel::addHistory(const QString &filePath, const QString &projectName,
                                  qlonglong duration, const QString &thumbnailPath)
{
    Q_UNUSED(projectName);
    Q_UNUSED(duration);
    Q_UNUSED(thumbnailPath);
    if (filePath.isEmpty()) {
        qWarning() << "[History] addHistory: 路径为空";
        return false;
    }
    // An existing row for this path is taken out first, so adding the path again replaces the row
    // and places it by its new time instead of leaving a duplicate.
    const int existing = indexOfPath(filePath);
    if (existing >= 0) {
        beginRemoveRows(QModelIndex(), existing, existing);
        delete m_items.takeAt(existing);
        endRemoveRows();
    }
    const std::optional<ProjectSummary> project = ProjectSummary::read(filePath, true);
    if (!project) {
        qWarning() << "[History] addHistory: 解析失败:" << filePath;
        if (existing >= 0)
            emit countChanged(); // the old row stays out; bindings on count must see it
        return false;
    }
    auto *item = new HistoryItemInfo;
    item->setParent(this);
    item->setFilePath(filePath);
    item->setProjectName(project->projectName);
    item->setCreatedTime(project->createdTime);
    item->setModifiedTime(project->modifiedTime);
    item->setDuration(project->duration);
    item->setThumbnailPath(project->thumbnailPath);

    // Finds the first row older than the new one, which keeps the list newest first without
    // sorting. Rows with the same time stay ahead: a new time of 30 among 50, 30, 30, 10 is
    // inserted at row 3.
    int row = 0;
    while (row < m_items.size() && m_items.at(row)->modifiedTime() >= item->modifiedTime())
        ++row;
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    endInsertRows();
    emit countChanged();
    emit historyAdded(filePath);
    save();
    qDebug() << "[History] 添加" << item->projectName() << filePath;
    return true;
}

bool HistoryListModel::removeHistory(int index)
{
    if (index < 0 || index >= m_items.size()) {
        qWarning() << "[History] removeHistory 索引越界:" << index;
        return false;
    }
    // Copied because the item is deleted below, while the path is still needed for the signal and
    // the log. The row is removed whatever removeProject() achieved, as its outcome is not looked
    // at here.
    const QString filePath = m_items.at(index)->filePath();
    ProjectFilesRemover::removeProject(filePath);
    beginRemoveRows(QModelIndex(), index, index);
    delete m_items.takeAt(index);
    endRemoveRows();
    emit countChanged();
    save();
    emit historyRemoved(filePath);
    qDebug() << "[History] 已删除 索引:" << index << filePath;
    return true;
}

bool HistoryListModel::removeHistoryByPath(const QString &filePath)
{
    const int row = indexOfPath(filePath);
    if (row < 0) {
        qWarning() << "[History] removeByPath 未找到:" << filePath;
        return false;
    }
    return removeHistory(row);
}

// Empties only the rows in memory: nothing is saved and m_synced is left alone. A later save()
// would then compare an empty list with the entries last seen in the file.
void HistoryListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    qDeleteAll(m_items);
    m_items.clear();
    endResetModel();
    emit countChanged();
}

QVariantMap HistoryListModel::get(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= m_items.size())
        return map;
    // Built from roleNames(), so a role added there and in data() appears in the map without a
    // change here. An index out of range gives an empty map.
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(this->index(index), it.key()));
    return map;
}

void HistoryListModel::refresh()
{
    // Paths first: each removal saves, and a save may take up rows the other program added.
    QStringList missing;
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (!QFileInfo::exists(m_items.at(row)->filePath()))
            missing.append(m_items.at(row)->filePath());
    }
    for (const QString &path : std::as_const(missing)) {
        const int row = indexOfPath(path);
        // The save made by an earlier removal may already have dropped this row, in which case
        // there is nothing left to remove.
        if (row >= 0)
            removeHistory(row);
    }
}

bool HistoryListModel::updateProjectName(const QString &filePath, const QString &projectName)
{
    int row = indexOfPath(filePath);
    // The editor may have been given the project in another spelling than the history holds
    // (relative, through a link): the same file on disk is the same entry.
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    // Runs only when the exact lookup failed. canonicalFilePath() is empty for a file that does
    // not exist, so without the isEmpty() test a missing file would match the first row whose own
    // file is missing.
    for (int i = 0; row < 0 && !canonical.isEmpty() && i < m_items.size(); ++i) {
        if (QFileInfo(m_items.at(i)->filePath()).canonicalFilePath() == canonical)
            row = i;
    }
    if (row < 0) {
        qWarning() << "[History] updateProjectName: 未找到路径:" << filePath;
        return false;
    }
    m_items.at(row)->setProjectName(projectName);
    // Emitted before save(), because the save may reorder the rows and this number could then name
    // another one.
    emit dataChanged(index(row), index(row), { ProjectNameRole });
    save();
    return true;
}

QString HistoryListModel::durationText(qint64 durationMs)
{
    if (durationMs <= 0)
        return QStringLiteral("00:00");
    // Parts of a second are cut off, not rounded: 59999 ms gives "00:59". For 3725000 ms, s is
    // 3725 and m is 62, so the hour form is used with 62 / 60 = 1, 62 % 60 = 2 and 3725 - 3720 =
    // 5, giving "01:02:05".
    const qint64 s = durationMs / 1000;
    const qint64 m = s / 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (m < 60)
        return two(m) + QLatin1Char(':') + two(s - 60 * m);
    return two(m / 60) + QLatin1Char(':') + two(m % 60) + QLatin1Char(':') + two(s - 60 * m);
}
