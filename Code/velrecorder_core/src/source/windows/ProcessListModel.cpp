/*
 * Serves a flat list of ProcessInfo rows and keeps one row number as the selection. Selecting
 * moves the isSelected flag from the old row to the new one, reports both rows to the views, then
 * emits selectedProcessNameChanged, which WindowListModel uses to filter its windows. The
 * selection is kept by position, not by name, so whoever replaces the rows has to restore it by
 * name.
 */
#include "windows/ProcessListModel.h"

#include "values/ProcessInfo.h"

ProcessListModel::ProcessListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ProcessListModel::~ProcessListModel()
{
    // Deleting a child also takes it off its parent's list, so the QObject destructor does not
    // delete these rows a second time.
    clear();
}

int ProcessListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_processes.size());
}

QVariant ProcessListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || !isRow(index.row()))
        return {};
    const ProcessInfo *process = m_processes.at(index.row());
    switch (role) {
    case ProcessNameRole:
        return process->processName();
    case ProcessIconRole:
        return QStringLiteral("image://orvane/icon/%1").arg(process->iconHwnd());
    case IsSelectedRole:
        return process->isSelected();
    case WindowCountRole:
        return process->windowCount();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProcessListModel::roleNames() const
{
    return {{ProcessNameRole, "processName"},
            {ProcessIconRole, "processIcon"},
            {IsSelectedRole, "isSelected"},
            {WindowCountRole, "windowCount"}};
}

QString ProcessListModel::selectedProcessName() const
{
    return isRow(m_selectedIndex) ? m_processes.at(m_selectedIndex)->processName() : QString();
}

ProcessInfo *ProcessListModel::processAt(int row) const
{
    return isRow(row) ? m_processes.at(row) : nullptr;
}

void ProcessListModel::selectProcess(int index)
{
    if (index == m_selectedIndex)
        return;
    if (isRow(m_selectedIndex)) {
        m_processes.at(m_selectedIndex)->setIsSelected(false);
        const QModelIndex old = this->index(m_selectedIndex);
        emit dataChanged(old, old, {IsSelectedRole});
    }
    m_selectedIndex = index;
    // -1 fails this test, which is how clearSelection leaves no row marked.
    if (isRow(index)) {
        m_processes.at(index)->setIsSelected(true);
        const QModelIndex now = this->index(index);
        emit dataChanged(now, now, {IsSelectedRole});
    }
    emit selectedProcessNameChanged();
}

void ProcessListModel::setProcesses(const QList<ProcessInfo *> &processes)
{
    beginResetModel();
    // The old rows die before the new ones are stored, so the argument must not contain a row the
    // model already holds.
    qDeleteAll(m_processes);
    m_processes = processes;
    for (ProcessInfo *process : processes)
        process->setParent(this);
    endResetModel();
    // The row number outlives the replacement when it still fits, whatever application is there
    // now. With row 4 selected and three new rows it no longer fits, so it becomes -1 and the
    // change is announced.
    if (isRow(m_selectedIndex)) {
        m_processes.at(m_selectedIndex)->setIsSelected(true);
    } else if (m_selectedIndex >= 0) {
        m_selectedIndex = -1;
        emit selectedProcessNameChanged();
    }
}

void ProcessListModel::clear()
{
    beginResetModel();
    qDeleteAll(m_processes);
    m_processes.clear();
    m_selectedIndex = -1;
    endResetModel();
}
