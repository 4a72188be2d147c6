/*
 * Writes an old or new value back to a QObject property by name, without a request to a track.
 * Undo and redo check that the object still exists and then go through write(), whose false result
 * reaches UndoManager and keeps the step in place.
 */
#include "PropertyChangeCommand.h"

#include <QDebug>
#include <QMetaProperty>

PropertyChangeCommand::PropertyChangeCommand(UndoManager *manager, const QString &text, QObject *target,
                                             const QString &propertyName, const QVariant &oldValue,
                                             const QVariant &newValue)
    : EditorUndoCommand(manager, text)
    , m_target(target)
    , m_propertyName(propertyName)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
{
}

// Needs a live target; both callers check it first.
bool PropertyChangeCommand::write(const QVariant &value) const
{
    const QByteArray name = m_propertyName.toUtf8();
    const QMetaObject *meta = m_target->metaObject();
    // setProperty() returns false for a dynamic property even when it stored the value, so the
    // lookup has to tell the two cases apart. Given an invalid QVariant it removes the dynamic
    // property, so an undo to an invalid old value takes the property away again.
    const int index = meta->indexOfProperty(name.constData());
    if (index < 0) {
        // Not declared: a dynamic property, which setProperty creates or replaces.
        m_target->setProperty(name.constData(), value);
        return true;
    }
    // A declared property refuses a value it cannot take and keeps its old one.
    return meta->property(index).write(m_target.data(), value);
}

bool PropertyChangeCommand::applyUndo()
{
    if (!m_target) {
        qWarning() << "[PropertyChangeCommand] Undo: target object has been deleted";
        // False would hold the stack index at this step and block the older ones behind it.
        return true;
    }
    if (!write(m_oldValue)) {
        qWarning() << "[PropertyChangeCommand] Undo refused:" << m_propertyName << "to" << m_oldValue;
        return false;
    }
    qDebug() << "[PropertyChangeCommand] Undo:" << m_propertyName << "from" << m_newValue << "to" << m_oldValue;
    return true;
}

bool PropertyChangeCommand::applyRedo()
{
    if (!m_target) {
        qWarning() << "[PropertyChangeCommand] Redo: target object has been deleted";
        return true;
    }
    if (!write(m_newValue)) {
        qWarning() << "[PropertyChangeCommand] Redo refused:" << m_propertyName << "to" << m_newValue;
        return false;
    }
    qDebug() << "[PropertyChangeCommand] Redo:" << m_propertyName << "from" << m_oldValue << "to" << m_newValue;
    return true;
}

// On false Qt keeps the pushed command as a separate step: 1 to 2 and 2 to 3 take two undos, where
// TrackElementPropertyCommand folds them into one.
bool PropertyChangeCommand::mergeWith(const QUndoCommand *other)
{
    // Every property push is a step of its own; the checks only report odd input.
    if (!other) {
        qWarning() << "[PropertyChangeCommand] mergeWith: other is null";
        return false;
    }
    if (other->id() != id())
        return false;
    const auto *change = dynamic_cast<const PropertyChangeCommand *>(other);
    if (!change) {
        qWarning() << "[PropertyChangeCommand] mergeWith: dynamic_cast failed";
        return false;
    }
    if (!m_target || !change->m_target)
        qWarning() << "[PropertyChangeCommand] mergeWith: target object is null";
    return false;
}
