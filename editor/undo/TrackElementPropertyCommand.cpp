/*
 * Sends the old or new value of one named field to the element's track through requestValue(), and
 * reports failure if the request did not take effect. Successive changes to the same field of the
 * same element collapse into one step, however far apart in time they are.
 */
#include "TrackElementPropertyCommand.h"

#include "UndoManager.h"

#include <QCoreApplication>
#include <QDebug>

TrackElementPropertyCommand::TrackElementPropertyCommand(UndoManager *manager, const QString &trackId,
                                                         const QString &elementId, const QString &propertyName,
                                                         const QVariant &oldValue, const QVariant &newValue)
    : EditorUndoCommand(manager, QCoreApplication::translate("QObject", "修改%1").arg(propertyName))
    , m_trackId(trackId)
    , m_elementId(elementId)
    , m_propertyName(propertyName)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
{
}

bool TrackElementPropertyCommand::requestValue(const QVariant &value)
{
    return manager()->sendRequest(
        [&] { emit manager()->requestSetElementProperty(m_trackId, m_elementId, m_propertyName, value); });
}

bool TrackElementPropertyCommand::applyUndo()
{
    if (!requestValue(m_oldValue))
        return false;
    qDebug() << "[TrackElementPropertyCommand] Undo:" << m_elementId << m_propertyName << "=" << m_oldValue;
    return true;
}

bool TrackElementPropertyCommand::applyRedo()
{
    if (!requestValue(m_newValue))
        return false;
    qDebug() << "[TrackElementPropertyCommand] Redo:" << m_elementId << m_propertyName << "=" << m_newValue;
    return true;
}

// Qt calls this on the top step with the newly pushed one and deletes the pushed one if the result
// is true. A change to another field or element gives false and stays a step of its own.
bool TrackElementPropertyCommand::mergeWith(const QUndoCommand *other)
{
    if (other->id() != id())
        return false;
    const auto *change = dynamic_cast<const TrackElementPropertyCommand *>(other);
    if (!change || change->m_trackId != m_trackId || change->m_elementId != m_elementId
        || change->m_propertyName != m_propertyName)
        return false;
    // Only the new value is taken over: 1.0 to 0.8 followed by 0.8 to 0.5 becomes 1.0 to 0.5.
    m_newValue = change->m_newValue;
    qDebug() << "[TrackElementPropertyCommand] Merged:" << m_elementId << m_propertyName << "old:" << m_oldValue
             << "-> new:" << m_newValue;
    return true;
}
