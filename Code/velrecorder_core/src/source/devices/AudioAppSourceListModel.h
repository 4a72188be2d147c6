/*
 * Declares a QML list model whose rows are AudioAppInfo objects and whose selection is readable as
 * a count or as lists of ids. Changes enter through setData, the invokable methods or the items
 * themselves, and private helpers turn them into row updates and signals.
 */
#pragma once

#include "devices/ObjectListModel.h"

#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "values/AudioAppInfo.h"

// Applications that play sound, checkable for per-application recording. A row is checked when
// its AudioAppInfo says so; every change of a check, wherever it comes from, goes through the
// item and reaches the views and the selection signals.
class VELRECORDER_CORE_EXPORT AudioAppSourceListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(QStringList selectedSessionIds READ selectedSessionIds NOTIFY selectedSessionIdsChanged)
    Q_PROPERTY(QList<quint32> selectedProcessIds READ selectedProcessIds NOTIFY selectedProcessIdsChanged)

public:
    enum AudioAppSourceRoles {
        // Values run from 257 to 262. roleNames and data must both cover a role added here.
        SessionIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        ProcessNameRole,
        ProcessIdRole,
        IconPathRole,
        IsSelectedRole,
    };
    Q_ENUM(AudioAppSourceRoles)

    explicit AudioAppSourceListModel(QObject *parent = nullptr);
    ~AudioAppSourceListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only IsSelectedRole is writable, so a call with the default role returns false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // False when an item with the same process id is already held.
    Q_INVOKABLE bool addApp(AudioAppInfo *app);
    Q_INVOKABLE bool removeApp(const QString &sessionId);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void toggleSelection(int index);
    Q_INVOKABLE void setSelected(int index, bool selected);
    Q_INVOKABLE void setSelectedByProcessId(uint processId, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();

    int selectedCount() const { return m_selectedCount; }
    // Follows row order and is rebuilt on each call, unlike the cached selectedCount.
    QStringList selectedSessionIds() const;
    QList<quint32> selectedProcessIds() const;

signals:
    void selectedCountChanged();
    void selectedSessionIdsChanged();
    void selectedProcessIdsChanged();
    void selectionChanged();

private:
    // The cast is unchecked and relies on addApp being the way items enter.
    AudioAppInfo *appAt(int row) const;
    void onItemSelectionChanged(AudioAppInfo *app);
    void updateSelection();
    void emitSelectionSignals();
    void setAll(bool selected);

    // Total at the last recount; updateSelection compares against it before it emits.
    int m_selectedCount = 0;
};
