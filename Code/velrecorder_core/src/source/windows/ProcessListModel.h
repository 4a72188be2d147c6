#pragma once

#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class ProcessInfo;

// The application row above the window picker's grid: one row per process name, and the one
// selected row that narrows the grid. Rows are rebuilt from the windows by WindowListModel.
class VELRECORDER_CORE_EXPORT ProcessListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ProcessListModel belongs to a WindowListModel")
    Q_PROPERTY(QString selectedProcessName READ selectedProcessName NOTIFY selectedProcessNameChanged)

public:
    enum ProcessListRoles {
        ProcessNameRole = Qt::UserRole + 1,
        ProcessIconRole,
        IsSelectedRole,
        WindowCountRole,
    };
    Q_ENUM(ProcessListRoles)

    explicit ProcessListModel(QObject *parent = nullptr);
    ~ProcessListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString selectedProcessName() const;
    int selectedIndex() const { return m_selectedIndex; }
    ProcessInfo *processAt(int row) const;

    Q_INVOKABLE void selectProcess(int index);
    Q_INVOKABLE void clearSelection() { selectProcess(-1); }

    // Replaces every row; the model takes the new ones.
    void setProcesses(const QList<ProcessInfo *> &processes);
    void clear();

signals:
    void selectedProcessNameChanged();

private:
    bool isRow(int row) const { return row >= 0 && row < m_processes.size(); }

    QList<ProcessInfo *> m_processes;
    int m_selectedIndex = -1;
};
