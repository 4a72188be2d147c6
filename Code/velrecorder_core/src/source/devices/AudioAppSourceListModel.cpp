/*
 * Presents audio applications as checkable rows and keeps the selection signals in step with them.
 * The check lives in each AudioAppInfo, and m_selectedCount is a cached total used to notice a
 * change. addApp connects an accepted item to onItemSelectionChanged, which refreshes its row and
 * calls updateSelection. The setters for a single row therefore only touch the item, while the two
 * id lists are built from the items on each call.
 */
#include "devices/AudioAppSourceListModel.h"

#include "values/AudioAppInfo.h"

AudioAppSourceListModel::AudioAppSourceListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

AudioAppSourceListModel::~AudioAppSourceListModel()
{
    clear();
}

AudioAppInfo *AudioAppSourceListModel::appAt(int row) const
{
    return static_cast<AudioAppInfo *>(itemAt(row));
}

QVariant AudioAppSourceListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const AudioAppInfo *app = appAt(index.row());
    switch (role) {
    case SessionIdRole: return app->sessionId();
    case DisplayNameRole: return app->displayName();
    case ProcessNameRole: return app->processName();
    case ProcessIdRole: return quint32(app->processId());
    case IconPathRole: return app->iconPath();
    case IsSelectedRole: return app->isSelected();
    default: return {};
    }
}

bool AudioAppSourceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != IsSelectedRole || !isRow(index))
        return false;
    AudioAppInfo *app = appAt(index.row());
    const bool selected = value.toBool();
    // Writing the value a row already has returns false, so false does not only mean a wrong role
    // or index.
    if (app->isSelected() == selected)
        return false;
    app->setIsSelected(selected);
    emit dataChanged(index, index, {IsSelectedRole});
    // If the item's own signal has already led to a recount, this one finds the same total and
    // emits nothing more.
    updateSelection();
    return true;
}

Qt::ItemFlags AudioAppSourceListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> AudioAppSourceListModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"},     {DisplayNameRole, "displayName"}, {ProcessNameRole, "processName"},
            {ProcessIdRole, "processId"},     {IconPathRole, "iconPath"},       {IsSelectedRole, "isSelected"}};
}

bool AudioAppSourceListModel::addApp(AudioAppInfo *app)
{
    // Rows are unique by process id, although removeApp looks them up by session id.
    const bool added = appendItem(app, [app](const QObject *held) {
        return static_cast<const AudioAppInfo *>(held)->processId() == app->processId();
    }, false);
    // Connected only after acceptance, so a refused item never reports here. With this as the
    // context object, the connection ends when either side is destroyed.
    if (added)
        connect(app, &AudioAppInfo::isSelectedChanged, this, [this, app] { onItemSelectionChanged(app); });
    return added;
}

void AudioAppSourceListModel::onItemSelectionChanged(AudioAppInfo *app)
{
    // The row is looked up when the signal arrives, because removals shift rows after the
    // connection was made. An item no longer in the list gives -1 and is ignored.
    const int row = int(items().indexOf(app));
    if (row < 0)
        return;
    emit dataChanged(index(row), index(row), {IsSelectedRole});
    updateSelection();
}

bool AudioAppSourceListModel::removeApp(const QString &sessionId)
{
    const int removed = removeFirst([&sessionId](const QObject *held) {
        return static_cast<const AudioAppInfo *>(held)->sessionId() == sessionId;
    });
    if (removed < 0)
        return false;
    // Removing an unchecked row leaves the total as it was, so no selection signal follows.
    updateSelection();
    return true;
}

void AudioAppSourceListModel::clear()
{
    if (!clearItems([this] { m_selectedCount = 0; }))
        return;
    // The total is not compared here, so these signals go out even if no row was checked.
    emitSelectionSignals();
}

void AudioAppSourceListModel::toggleSelection(int index)
{
    // A null from appAt means there is nothing to toggle. The row refresh and recount come from
    // the item's signal, not from here.
    if (AudioAppInfo *app = appAt(index))
        app->setIsSelected(!app->isSelected());
}

void AudioAppSourceListModel::setSelected(int index, bool selected)
{
    if (AudioAppInfo *app = appAt(index))
        app->setIsSelected(selected);
}

void AudioAppSourceListModel::setSelectedByProcessId(uint processId, bool selected)
{
    for (QObject *item : items()) {
        auto *app = static_cast<AudioAppInfo *>(item);
        if (app->processId() == processId) {
            app->setIsSelected(selected);
            // One match is enough, since addApp refuses a second item with the same process id.
            return;
        }
    }
}

void AudioAppSourceListModel::selectAll()
{
    setAll(true);
}

void AudioAppSourceListModel::deselectAll()
{
    setAll(false);
}

void AudioAppSourceListModel::setAll(bool selected)
{
    // Each item announces its own change; one summary for views follows.
    const QList<QObject *> held = items();
    for (QObject *item : held)
        static_cast<AudioAppInfo *>(item)->setIsSelected(selected);
    // Without rows the last index below would be -1, which names no row.
    if (held.isEmpty())
        return;
    emit dataChanged(index(0), index(int(held.size()) - 1), {IsSelectedRole});
    updateSelection();
}

void AudioAppSourceListModel::updateSelection()
{
    // Recounts from the items instead of adjusting by one, so repeated calls do no harm: going
    // from 2 checked to 3 emits once, and a second call finds 3 and returns.
    int count = 0;
    for (const QObject *item : items())
        count += static_cast<const AudioAppInfo *>(item)->isSelected() ? 1 : 0;
    if (count == m_selectedCount)
        return;
    m_selectedCount = count;
    emitSelectionSignals();
}

void AudioAppSourceListModel::emitSelectionSignals()
{
    emit selectedCountChanged();
    emit selectedSessionIdsChanged();
    emit selectedProcessIdsChanged();
    // Comes last, so directly connected slots run after the three property notifications.
    emit selectionChanged();
}

QStringList AudioAppSourceListModel::selectedSessionIds() const
{
    QStringList ids;
    for (const QObject *item : items()) {
        const auto *app = static_cast<const AudioAppInfo *>(item);
        if (app->isSelected())
            ids.append(app->sessionId());
    }
    return ids;
}

QList<quint32> AudioAppSourceListModel::selectedProcessIds() const
{
    QList<quint32> ids;
    for (const QObject *item : items()) {
        const auto *app = static_cast<const AudioAppInfo *>(item);
        if (app->isSelected())
            ids.append(app->processId());
    }
    return ids;
}
