/*
 * Keeps all windows in m_windows and shows the grid through m_visibleRows, a list of indices into
 * it. With windows of applications A, B, A and A selected, m_visibleRows is 0, 2, so grid row 1
 * shows the third window. Adding or removing a window rebuilds the application rows first and then
 * the visible rows, because the filter reads the selected name from the application model.
 * Pictures go to the image provider under the window handle, and the rows return URLs made from
 * that handle.
 */
#include "windows/WindowListModel.h"

#include "images/OrvaneImageProvider.h"
#include "values/ProcessInfo.h"
#include "values/WindowInfo.h"
#include "windows/ProcessListModel.h"

#include <map>

WindowListModel::WindowListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_processListModel(new ProcessListModel(this))
{
    // A click on an application row reaches the grid this way. The rebuilding methods also call
    // the slot themselves, since a rebuild may leave the selection unchanged and send no signal.
    connect(m_processListModel, &ProcessListModel::selectedProcessNameChanged, this,
            &WindowListModel::onSelectedProcessChanged);
}

WindowListModel::~WindowListModel()
{
    // The windows have no parent and must be deleted here. The process model is a child and still
    // exists at this point, so clear() can use it.
    clear();
}

int WindowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant WindowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_visibleRows.size())
        return {};
    const int windowIndex = m_visibleRows.at(index.row());
    // Row numbers and window indices are different things; this checks the second after the first
    // has been checked above.
    if (windowIndex < 0 || windowIndex >= m_windows.size())
        return {};
    const WindowInfo *window = m_windows.at(windowIndex);
    switch (role) {
    case WindowIdRole:
        return window->hwnd();
    case WindowNameRole:
        return window->title();
    case WindowXRole:
        return window->x();
    case WindowYRole:
        return window->y();
    case WindowGlobalXRole:
        return window->globalX();
    case WindowGlobalYRole:
        return window->globalY();
    case WindowWidthRole:
        return window->width();
    case WindowHeightRole:
        return window->height();
    case WindowThumbnailRole:
        return QStringLiteral("image://orvane/thumbnail/%1").arg(window->hwnd());
    case WindowIconRole:
        return QStringLiteral("image://orvane/icon/%1").arg(window->hwnd());
    case WindowProcessNameRole:
        return window->processName();
    case WindowClassNameRole:
        return window->className();
    case WindowScreenIndexRole:
        return window->screenIndex();
    default:
        return {};
    }
}

QHash<int, QByteArray> WindowListModel::roleNames() const
{
    return {{WindowIdRole, "windowId"},
            {WindowNameRole, "windowName"},
            {WindowXRole, "windowX"},
            {WindowYRole, "windowY"},
            {WindowGlobalXRole, "windowGlobalX"},
            {WindowGlobalYRole, "windowGlobalY"},
            {WindowWidthRole, "windowWidth"},
            {WindowHeightRole, "windowHeight"},
            {WindowThumbnailRole, "windowThumbnail"},
            {WindowIconRole, "windowIcon"},
            {WindowProcessNameRole, "windowProcessName"},
            {WindowClassNameRole, "windowClassName"},
            {WindowScreenIndexRole, "windowScreenIndex"}};
}

// Returns an index into m_windows, not a grid row, or -1 when the handle is not held.
int WindowListModel::indexOfHandle(qlonglong hwnd) const
{
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i)->hwnd() == hwnd)
            return i;
    }
    return -1;
}

bool WindowListModel::addWindow(WindowInfo *window)
{
    // Handles stay unique in the list, because lookups stop at the first match and the provider
    // keeps its pictures by handle.
    if (!window || indexOfHandle(window->hwnd()) >= 0)
        return false;
    // The pictures are stored before the row appears, so a view that loads the URL right away can
    // find them. Without a provider the model still works as a list.
    if (OrvaneImageProvider *provider = OrvaneImageProvider::instance()) {
        provider->updateThumbnail(window->hwnd(), window->thumbnail());
        provider->updateIcon(window->hwnd(), window->icon());
    }
    m_windows.append(window);
    rebuildProcessList();
    onSelectedProcessChanged();
    emit totalWindowCountChanged();
    return true;
}

bool WindowListModel::removeWindow(qlonglong hwnd)
{
    const int index = indexOfHandle(hwnd);
    if (index < 0)
        return false;
    if (OrvaneImageProvider *provider = OrvaneImageProvider::instance()) {
        provider->removeThumbnail(hwnd);
        provider->removeIcon(hwnd);
    }
    // The grid still points at the row until the reset below.
    beginResetModel();
    delete m_windows.takeAt(index);
    // Later windows have moved down by one, so the old indices would name the wrong ones. The grid
    // is empty until the filter runs again.
    m_visibleRows.clear();
    endResetModel();
    rebuildProcessList();
    onSelectedProcessChanged();
    emit totalWindowCountChanged();
    return true;
}

bool WindowListModel::updateWindow(WindowInfo *window)
{
    if (!window)
        return false;
    const int index = indexOfHandle(window->hwnd());
    if (index < 0)
        return false;
    // The held object stays in place and receives the values, so pointers to it remain valid after
    // an update.
    WindowInfo *held = m_windows.at(index);
    if (OrvaneImageProvider *provider = OrvaneImageProvider::instance()) {
        provider->updateThumbnail(held->hwnd(), window->thumbnail());
        provider->updateIcon(held->hwnd(), window->icon());
    }
    // Copied now, because the setters below overwrite it and the comparison afterwards needs the
    // old name.
    const QString oldProcessName = held->processName();
    if (held != window) {
        held->setTitle(window->title());
        held->setX(window->x());
        held->setY(window->y());
        held->setGlobalX(window->globalX());
        held->setGlobalY(window->globalY());
        held->setWidth(window->width());
        held->setHeight(window->height());
        // A new picture is announced even when it equals the held one.
        if (held->thumbnail() == window->thumbnail())
            emit held->thumbnailChanged();
        else
            held->setThumbnail(window->thumbnail());
        if (held->icon() == window->icon())
            emit held->iconChanged();
        else
            held->setIcon(window->icon());
        held->setProcessName(window->processName());
        held->setClassName(window->className());
        held->setScreenIndex(window->screenIndex());
    }
    // A new process name can change the application rows, their counts and whether the window
    // passes the filter, so both lists are rebuilt. Otherwise one grid row is refreshed.
    if (held->processName() != oldProcessName) {
        rebuildProcessList();
        onSelectedProcessChanged();
    } else {
        // Gives -1 when the filter hides the window, and then the grid has nothing to repaint. The
        // empty role list in dataChanged means that any role may have changed.
        const int row = int(m_visibleRows.indexOf(index));
        if (row >= 0)
            emit dataChanged(this->index(row), this->index(row), {});
    }
    // Deleted last, since the values above are read from it.
    if (held != window)
        delete window;
    return true;
}

void WindowListModel::clear()
{
    // An empty model sends neither a reset nor a count change.
    if (m_windows.isEmpty())
        return;
    if (OrvaneImageProvider *provider = OrvaneImageProvider::instance())
        provider->clear();
    beginResetModel();
    // The members are emptied before the objects die, so anything that reacts to their destruction
    // finds no dangling pointers in the model.
    const QList<WindowInfo *> doomed = m_windows;
    m_windows.clear();
    m_visibleRows.clear();
    qDeleteAll(doomed);
    endResetModel();
    m_processListModel->clear();
    emit totalWindowCountChanged();
}

void WindowListModel::onSelectedProcessChanged()
{
    // A full reset rather than row inserts and removals, so views drop their current index and
    // persistent indexes here.
    beginResetModel();
    m_visibleRows.clear();
    const QString selected = m_processListModel->selectedProcessName();
    for (int i = 0; i < m_windows.size(); ++i) {
        // An empty name means that nothing is selected, and every window passes. Comparison with a
        // selected name is exact and case-sensitive.
        if (selected.isEmpty() || m_windows.at(i)->processName() == selected)
            m_visibleRows.append(i);
    }
    endResetModel();
}

void WindowListModel::rebuildProcessList()
{
    // std::map on QString orders by UTF-16 code units, so "Code" comes before "chrome".
    std::map<QString, ProcessInfo *> byName;
    for (const WindowInfo *window : std::as_const(m_windows)) {
        const QString name = window->processName();
        // Such a window gets no application row but still shows in the grid while nothing is
        // selected.
        if (name.isEmpty())
            continue;
        auto it = byName.find(name);
        if (it != byName.end()) {
            // Windows of "Code", "chrome" and "Code" end as two entries: "Code" with 2 and
            // "chrome" with 1.
            it->second->setWindowCount(it->second->windowCount() + 1);
            continue;
        }
        auto *process = new ProcessInfo;
        process->setProcessName(name);
        // The first window of an application in list order lends its icon to the row; later ones
        // only raise the count.
        process->setIconHwnd(window->hwnd());
        process->setWindowCount(1);
        byName.emplace(name, process);
    }
    QList<ProcessInfo *> rows;
    for (const auto &entry : byName)
        rows.append(entry.second);

    // Taken before setProcesses, which deletes the old rows and may leave the selected number
    // pointing at another application.
    const QString remembered = m_processListModel->selectedProcessName();
    m_processListModel->setProcesses(rows);
    if (remembered.isEmpty())
        return;
    // Finds the remembered name's new row. If "Code" was row 0 and "Atom" now sorts before it,
    // setProcesses marks "Atom"; found is 1, and selectProcess moves the mark back to "Code".
    int found = -1;
    for (int row = 0; row < rows.size() && found < 0; ++row) {
        if (rows.at(row)->processName() == remembered)
            found = row;
    }
    // An application that lost its last window leaves nothing selected, rather than whichever
    // application moved into its row.
    m_processListModel->selectProcess(found);
}
