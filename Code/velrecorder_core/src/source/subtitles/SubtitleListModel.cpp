/*
 * Keeps the entries parsed from an SRT file as a list model, writes text edits back and finds the
 * text for a point in time. A load replaces the entries and records the path; loadForProject also
 * records the project, which savePath uses to decide where an edit may be written. An edit changes
 * the entry first and saves afterwards, so a failed save does not undo it. Time lookups share a
 * remembered index that a load resets, and their bisection needs entries ordered by time and not
 * overlapping.
 */
#include "SubtitleListModel.h"

#include "SrtParser.h"
#include "SrtWriter.h"

#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringDecoder>

SubtitleListModel::SubtitleListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SubtitleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SubtitleListModel::data(const QModelIndex &index, int role) const
{
    // An index of another model, or one kept from before a reload that left fewer rows, yields an
    // empty value.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0
        || index.row() >= m_items.size())
        return {};
    const SubtitleItem &item = m_items.at(index.row());
    switch (role) {
    case StartTimeMs: return item.startTimeMs();
    case EndTimeMs: return item.endTimeMs();
    case Text: return item.text();
    default: return {};
    }
}

Qt::ItemFlags SubtitleListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> SubtitleListModel::roleNames() const
{
    return {{StartTimeMs, "startTimeMs"}, {EndTimeMs, "endTimeMs"}, {Text, "text"}};
}

bool SubtitleListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this || index.row() >= m_items.size() || role != Text)
        return false;
    m_items[index.row()].setText(value.toString());
    emit dataChanged(index, index, {Text});
    emit subtitleDataChanged();
    if (!m_filePath.isEmpty()) {
        const QString path = savePath();
        // An empty path means savePath found no permitted target, which counts as a failed save.
        m_lastSaveSucceeded = !path.isEmpty() && saveToFile(path);
        if (!m_lastSaveSucceeded) {
            qWarning() << "SubtitleListModel: 自动保存字幕文件失败:" << (path.isEmpty() ? m_filePath : path);
            emit saveFailed(path.isEmpty() ? m_filePath : path);
        } else if (path != m_filePath) {
            // The first save to the copy switches over to it: later edits find it inside the
            // project and write it directly, and the project names it for the next load.
            m_filePath = path;
            if (m_project) {
                m_project->subtitle.srtPath = path;
                m_project->save();
            }
            emit filePathChanged(path);
        }
    }
    return true;
}

bool SubtitleListModel::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString error = QStringLiteral("无法打开字幕文件: %1").arg(path);
        qWarning().noquote() << error;
        qWarning().noquote() << "SubtitleListModel: 加载字幕文件失败:" << error;
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8); // drops a leading byte-order mark
    const QString text = decoder.decode(file.readAll());
    file.close();

    SrtParser parser;
    // Parsing ends before the model is touched, so a file that cannot be parsed leaves the old
    // entries and path in place.
    if (!parser.parseSrt(text)) {
        qWarning().noquote() << "SubtitleListModel: 加载字幕文件失败:" << parser.errorString();
        return false;
    }
    beginResetModel();
    m_items.clear();
    // The remembered index points into the old list and would name an unrelated entry in the new
    // one.
    m_cachedIndex = -1;
    m_cachedTimeMs = -1;
    for (const SrtEntry &e : parser.entries())
        m_items.append(SubtitleItem(e.startMs, e.endMs, e.text));
    endResetModel();

    m_filePath = path;
    qDebug() << "SubtitleListModel: 加载了" << m_items.size() << "条字幕";
    emit countChanged();
    emit subtitleDataChanged();
    return true;
}

bool SubtitleListModel::saveToFile(const QString &path)
{
    QList<SrtEntry> entries;
    entries.reserve(m_items.size());
    for (const SubtitleItem &item : std::as_const(m_items))
        entries.append({0, item.startTimeMs(), item.endTimeMs(), item.text()});
    if (!writeSrtEntries(entries, path)) {
        qWarning() << "SubtitleListModel: 无法创建字幕文件:" << path;
        return false;
    }
    qDebug() << "SubtitleListModel: 保存了" << m_items.size() << "条字幕到" << path;
    return true;
}

namespace {

// A link is never written through: its target belongs to whoever made it.
bool writableInside(const QString &path, const RecordMetadata &project)
{
    return !QFileInfo(path).isSymLink() && project.holdsPath(path);
}

} // namespace

bool SubtitleListModel::loadForProject(RecordMetadata *metadata)
{
    if (!metadata || metadata->subtitle.srtPath.isEmpty())
        return false;
    const QString path = metadata->resolveAssetFile(metadata->subtitle.srtPath);
    if (!loadFromFile(path))
        return false;
    // Recorded only after the file has loaded, so savePath judges the new path against the project
    // it came from.
    m_project = metadata;
    return true;
}

QString SubtitleListModel::savePath() const
{
    // Without a project, edits go straight back to the loaded file.
    if (!m_project)
        return m_filePath;
    if (writableInside(m_filePath, *m_project))
        return m_filePath;
    const QString copy = QDir(m_project->assetPath()).filePath(QStringLiteral("out.srt"));
    // The copy has to pass the same test, so an out.srt that is itself a link is refused and the
    // result is empty.
    if (writableInside(copy, *m_project))
        return copy;
    qWarning().noquote() << "SubtitleListModel: 字幕文件不在工程目录内，不写入:" << m_filePath;
    return {};
}

QString SubtitleListModel::subtitleTextAt(qint64 t)
{
    if (m_items.isEmpty())
        return {};
    if (m_cachedIndex >= 0 && m_cachedIndex < m_items.size()) {
        if (m_items.at(m_cachedIndex).covers(t))
            return m_items.at(m_cachedIndex).text();
        // With entries 0-1000 and 1000-2000 and index 0 remembered, t = 1500 is found here without
        // a search.
        const int next = m_cachedIndex + 1;
        if (next < m_items.size() && m_items.at(next).covers(t)) {
            // Index and time move together; a hit on the entry already remembered changes neither.
            m_cachedIndex = next;
            m_cachedTimeMs = t;
            return m_items.at(next).text();
        }
    }
    // Times in a gap between entries also end up here. A miss leaves the remembered index alone:
    // with entries 0-1000 and 2000-3000, t = 1500 finds nothing, but t = 2000 is again one step
    // from index 0.
    ++m_bisectionCount;
    int lo = 0;
    int hi = int(m_items.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const SubtitleItem &item = m_items.at(mid);
        if (t < item.startTimeMs()) {
            hi = mid - 1;
        } else if (t < item.endTimeMs()) {
            m_cachedIndex = mid;
            m_cachedTimeMs = t;
            return item.text();
        } else {
            lo = mid + 1;
        }
    }
    return {};
}
