/*
 * Turns undo manager requests into edits of a clip list model. Each request first passes
 * accepts(), which drops those for other tracks, notes the rest and turns away locked ids.
 * Handlers for existing elements then find the row by id through findOrRefuse(), since rows shift
 * as elements are added and removed. A refusal goes to the manager through refuseRequest() before
 * the model is touched; success sends nothing back.
 */
#pragma once

#include "project/ClipListModel.h"
#include "undo/UndoManager.h"

#include <QObject>
#include <QSet>
#include <QString>

// Stands in for a timeline track view: applies the undo manager's requests for its track id to
// a real list model, and refuses (changing nothing) what it cannot apply or what a test locked.
class TrackDouble : public QObject
{
    Q_OBJECT
public:
    TrackDouble(UndoManager &manager, const QString &trackId, ClipListModel &model)
        : m_manager(manager), m_trackId(trackId), m_model(model)
    {
        connect(&manager, &UndoManager::requestMoveElement, this, &TrackDouble::move);
        connect(&manager, &UndoManager::requestTrimElement, this, &TrackDouble::trim);
        connect(&manager, &UndoManager::requestAddElement, this, &TrackDouble::add);
        connect(&manager, &UndoManager::requestRemoveElement, this, &TrackDouble::remove);
        connect(&manager, &UndoManager::requestSetElementProperty, this, &TrackDouble::setField);
    }

    // Gives the first matching row, or -1 when the id is not in the model.
    int rowOf(const QString &elementId) const
    {
        for (int row = 0; row < m_model.rowCount(); ++row) {
            if (m_model.get(row).value(QStringLiteral("elementId")).toString() == elementId)
                return row;
        }
        return -1;
    }

    QSet<QString> locked;        // ids whose requests are refused
    QStringList requests;        // "kind:elementId" in arrival order

private:
    bool accepts(const QString &trackId, const QString &elementId, const char *kind)
    {
        // Another track's request is neither noted nor refused, so several doubles can listen to
        // one manager without answering for each other.
        if (trackId != m_trackId)
            return false;
        // Noted before the lock check, so refused requests appear in the list too.
        requests.append(QStringLiteral("%1:%2").arg(QLatin1String(kind), elementId));
        if (locked.contains(elementId)) {
            m_manager.refuseRequest(QStringLiteral("locked ") + elementId);
            return false;
        }
        return true;
    }
    int findOrRefuse(const QString &elementId)
    {
        const int row = rowOf(elementId);
        // The refusal is sent here, so a caller that gets -1 only has to stop.
        if (row < 0)
            m_manager.refuseRequest(QStringLiteral("no element ") + elementId);
        return row;
    }

    void move(const QString &trackId, const QString &elementId, qlonglong position)
    {
        if (!accepts(trackId, elementId, "move"))
            return;
        const int row = findOrRefuse(elementId);
        if (row < 0)
            return;
        const QVariantMap element = m_model.get(row);
        // The length is taken before either end is written, so a move keeps it: 1000 to 3000 moved
        // to 500 becomes 500 to 2500.
        const qint64 duration = element.value(QStringLiteral("endTime")).toLongLong()
                                - element.value(QStringLiteral("startTime")).toLongLong();
        m_model.setProperty(row, QStringLiteral("startTime"), position);
        m_model.setProperty(row, QStringLiteral("endTime"), position + duration);
    }
    void trim(const QString &trackId, const QString &elementId, qlonglong start, qlonglong end)
    {
        if (!accepts(trackId, elementId, "trim"))
            return;
        const int row = findOrRefuse(elementId);
        if (row < 0)
            return;
        // Both ends are stored as given, so unlike a move this can change the length.
        m_model.setProperty(row, QStringLiteral("startTime"), start);
        m_model.setProperty(row, QStringLiteral("endTime"), end);
    }
    void add(const QString &trackId, const QVariantMap &data, int index)
    {
        if (!accepts(trackId, data.value(QStringLiteral("elementId")).toString(), "add"))
            return;
        // An index equal to the row count appends: with 3 rows, 0 to 3 are accepted, -1 and 4
        // refused.
        if (index < 0 || index > m_model.rowCount()) {
            m_manager.refuseRequest(QStringLiteral("index out of range"));
            return;
        }
        m_model.insert(index, data);
    }
    void remove(const QString &trackId, const QString &elementId)
    {
        if (!accepts(trackId, elementId, "remove"))
            return;
        const int row = findOrRefuse(elementId);
        if (row >= 0)
            m_model.remove(row);
    }
    void setField(const QString &trackId, const QString &elementId, const QString &name, const QVariant &value)
    {
        // The note holds just "property" and the id; which field changed, and to what, has to be
        // read from the model.
        if (!accepts(trackId, elementId, "property"))
            return;
        const int row = findOrRefuse(elementId);
        if (row >= 0)
            m_model.setProperty(row, name, value);
    }

    // Manager and model are held by reference and not owned, so both must outlive the requests
    // handled here.
    UndoManager &m_manager;
    QString m_trackId;
    ClipListModel &m_model;
};
