#pragma once

#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("windows/ProcessListModel.h")
class ProcessListModel;
class WindowInfo;

// The window picker's grid: the capturable top-level windows, narrowed to one application
// when its row in processListModel is selected. The model owns its WindowInfo objects (without
// parenting them) and keeps their snapshots and icons in the image provider under the window
// handle, so the rows carry only image://orvane/ URLs.
class VELRECORDER_CORE_EXPORT WindowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowListModel belongs to the device manager")
    Q_PROPERTY(ProcessListModel *processListModel READ processListModel CONSTANT)
    Q_PROPERTY(int totalWindowCount READ totalWindowCount NOTIFY totalWindowCountChanged)

public:
    enum WindowListModelRoles {
        WindowIdRole = Qt::UserRole + 1,
        WindowNameRole,
        WindowXRole,
        WindowYRole,
        WindowGlobalXRole,
        WindowGlobalYRole,
        WindowWidthRole,
        WindowHeightRole,
        WindowThumbnailRole,
        WindowIconRole,
        WindowProcessNameRole,
        WindowClassNameRole,
        WindowScreenIndexRole,
    };
    Q_ENUM(WindowListModelRoles)

    explicit WindowListModel(QObject *parent = nullptr);
    ~WindowListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    ProcessListModel *processListModel() const { return m_processListModel; }
    int totalWindowCount() const { return int(m_windows.size()); }
    const QList<WindowInfo *> &windows() const { return m_windows; }

    // Takes the window when it returns true; a refused one stays the caller's.
    Q_INVOKABLE bool addWindow(WindowInfo *window);
    Q_INVOKABLE bool removeWindow(qlonglong hwnd);
    // Copies the argument into the held window of the same handle and deletes the argument
    // (unless it is the held object); false, argument untouched, when no window has its handle.
    Q_INVOKABLE bool updateWindow(WindowInfo *window);
    Q_INVOKABLE void clear();

signals:
    void totalWindowCountChanged();

private slots:
    void onSelectedProcessChanged();

private:
    int indexOfHandle(qlonglong hwnd) const;
    void rebuildProcessList();

    QList<WindowInfo *> m_windows;
    QList<int> m_visibleRows;
    ProcessListModel *m_processListModel = nullptr;
};
