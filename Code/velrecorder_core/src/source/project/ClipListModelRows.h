/*
 * Implements a Qt list model once for several record types, calling into the derived class without
 * virtual hooks for the fields. Reads go from a role or name to readField; writes go to writeField
 * and are followed by dataChanged. Changes in the number of rows pass through the begin and end
 * calls that views depend on, and countChanged follows when the new count is already readable.
 */
#pragma once

#include "project/ClipListModel.h"
#include "project/ClipTime.h"

#include <QList>

// What the three timeline lists share: rows held by value, reads and writes by role, the map
// form, insertion and removal with the model's notifications. Derived supplies roleNames(),
// readField(record, role), writeField(row, role, value), rolesWrittenWith(role) and emits
// countChanged().
//
// The models keep no order and check no values: the timeline screens decide what is allowed.
template <typename Derived, typename Record>
class ClipListModelRows : public ClipListModel
{
public:
    using ClipListModel::ClipListModel;

    // Has to equal the id role of each derived model, since the write paths use it to keep ids
    // read-only.
    static constexpr int IdRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    int count() const { return int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only a valid top-level index of this model passes, so readField gets an existing row.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            || !self()->roleNames().contains(role)) {
            return QVariant();
        }
        return self()->readField(m_rows.at(index.row()), role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            || role == IdRole || !self()->roleNames().contains(role)) {
            return false;
        }
        self()->writeField(index.row(), role, value);
        // One write can change several fields, so the derived class names the roles to refresh.
        emit dataChanged(index, index, self()->rolesWrittenWith(role));
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    }

    QVariantMap get(int index) const override
    {
        QVariantMap map;
        if (index < 0 || index >= m_rows.size())
            return map;
        const QHash<int, QByteArray> names = self()->roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            map.insert(QString::fromUtf8(it.value()), self()->readField(m_rows.at(index), it.key()));
        return map;
    }

    void setProperty(int index, const QString &property, const QVariant &value) override
    {
        if (index < 0 || index >= m_rows.size())
            return;
        // An unknown name gives -1, and neither it nor the id is written.
        const int role = self()->roleNames().key(property.toUtf8(), -1);
        if (role != -1 && role != IdRole)
            self()->writeField(index, role, value);
        const QModelIndex changed = this->index(index);
        // An empty role list tells views that any role may have changed.
        emit dataChanged(changed, changed, {});
    }

    void remove(int index, int count) override
    {
        if (index < 0 || index >= m_rows.size() || count <= 0)
            return;
        // The sum is done in qsizetype, which keeps a huge count from overflowing int on 64-bit
        // systems, and stops at the last row: with 5 rows, index 3 and count 10 remove rows 3 and
        // 4.
        const int last = int(qMin<qsizetype>(qsizetype(index) + count - 1, m_rows.size() - 1));
        beginRemoveRows(QModelIndex(), index, last);
        m_rows.remove(index, last - index + 1);
        endRemoveRows();
        emit self()->countChanged();
    }
    using ClipListModel::remove;

    const QList<Record> &records() const { return m_rows; }

    // Replaces every row (used when a project is read).
    void setRecords(const QList<Record> &records)
    {
        beginResetModel();
        m_rows = records;
        endResetModel();
        emit self()->countChanged();
    }

protected:
    // The row isn't checked here, and the reference is good only until rows are added or removed.
    Record &recordAt(int row) { return m_rows[row]; }

    void insertRecord(int index, const Record &record)
    {
        // An index equal to the row count is allowed and appends.
        if (index < 0 || index > m_rows.size())
            return;
        beginInsertRows(QModelIndex(), index, index);
        m_rows.insert(index, record);
        endInsertRows();
        emit self()->countChanged();
    }

    void appendRecord(const Record &record) { insertRecord(int(m_rows.size()), record); }

    void removeFirstWithId(const QString &id)
    {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).id() == id) {
                // Duplicate ids are possible, as nothing here checks for them; only the first
                // match goes.
                remove(row, 1);
                return;
            }
        }
    }

    static qlonglong toMs(const QVariant &value) { return ClipTime::msFrom(value); }

private:
    // The cast is valid only because Derived inherits from this template with itself as argument.
    // Derived must also make this class a friend if its hooks are private.
    const Derived *self() const { return static_cast<const Derived *>(this); }
    Derived *self() { return static_cast<Derived *>(this); }

    QList<Record> m_rows;
};
