/*
 * Keeps the history in a QUndoStack but runs a step's effect itself, because Qt's undo() and
 * redo() return nothing and move the index even if an edit is refused. The push functions wrap an
 * edit already made in a command and hand it to pushCommand(). undo() and redo() go through
 * moveIndex(), which has applyStep() replay the step and moves the stack only if that succeeds.
 */
#include "UndoManager.h"

#include "AddTrackElementCommand.h"
#include "PropertyChangeCommand.h"
#include "RemoveTrackElementCommand.h"
#include "TrackElementMoveCommand.h"
#include "TrackElementPropertyCommand.h"
#include "TrackElementTrimCommand.h"

#include <QDebug>
#include <QUndoStack>

#include <QScopedValueRollback>

UndoManager *UndoManager::instance()
{
    // Never destroyed: commands and QML may reach it until the process ends.
    static UndoManager *manager = new UndoManager;
    return manager;
}

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
    , m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::canUndoChanged, this, &UndoManager::canUndoChanged);
    connect(m_stack, &QUndoStack::canRedoChanged, this, &UndoManager::canRedoChanged);
    connect(m_stack, &QUndoStack::undoTextChanged, this, &UndoManager::undoTextChanged);
    connect(m_stack, &QUndoStack::redoTextChanged, this, &UndoManager::redoTextChanged);
    connect(m_stack, &QUndoStack::cleanChanged, this, &UndoManager::cleanChanged);
    connect(m_stack, &QUndoStack::indexChanged, this, &UndoManager::onStackIndexChanged);
    m_stack->setUndoLimit(kDefaultUndoLimit);
    qDebug() << "[UndoManager] Initialized with undo limit:" << m_stack->undoLimit();
}

UndoManager::~UndoManager() = default;

bool UndoManager::canUndo() const { return m_stack->canUndo(); }
bool UndoManager::canRedo() const { return m_stack->canRedo(); }
QString UndoManager::undoText() const { return m_stack->undoText(); }
QString UndoManager::redoText() const { return m_stack->redoText(); }
bool UndoManager::isClean() const { return m_stack->isClean(); }
int UndoManager::count() const { return m_stack->count(); }
int UndoManager::index() const { return m_stack->index(); }
int UndoManager::undoLimit() const { return m_stack->undoLimit(); }

// QUndoStack has no signal for its count, so countChanged follows index changes; after an undo it
// comes with an unchanged count.
void UndoManager::onStackIndexChanged(int index)
{
    emit indexChanged(index);
    emit countChanged(m_stack->count());
}

// The stack takes ownership. If the index is where markSaved() left it, the command hides its id
// during the push, so Qt cannot fold it into the saved step. Saved at 3, a trim pushed on a trim
// becomes step 4; the next trim finds index 4 and merges into that. Inside a macro Qt merges only
// with the macro's own children, so the seal is not needed.
void UndoManager::pushCommand(EditorUndoCommand *command)
{
    if (!command)
        return;
    // Copied before the push, since Qt deletes the command when it merges.
    const QString text = command->text();
    // A step already written to the project file stays as it was saved.
    const bool sealBelow = m_macroDepth == 0 && m_savedIndex >= 0 && m_savedIndex == m_stack->index();
    if (sealBelow)
        command->setMergeable(false);
    m_stack->push(command);
    // An unmergeable command is never merged away, so it still exists here.
    if (sealBelow)
        command->setMergeable(true);
    qDebug() << "[UndoManager] Pushed command:" << text << "| Stack count:" << m_stack->count();
}

// For a receiver to call while it handles a request. It sets a flag and rolls nothing back, so the
// receiver has to refuse before changing anything.
void UndoManager::refuseRequest(const QString &reason)
{
    if (!m_inRequest) {
        qWarning() << "[UndoManager] refuseRequest outside a request:" << reason;
        return;
    }
    m_requestRefused = true;
    qWarning() << "[UndoManager] Request refused:" << reason;
}

bool UndoManager::applyStep(const QUndoCommand *step, Direction direction)
{
    // The stack hands out its commands read-only; replaying one is what they are kept for.
    if (const auto *command = dynamic_cast<const EditorUndoCommand *>(step))
        return const_cast<EditorUndoCommand *>(command)->apply(direction);

    // A macro: children backwards for undo, forwards for redo; a refusal puts back the ones done.
    const int children = step->childCount();
    // Kept in the order done and walked from the end. If undoing A, B, C fails at A, then C and B
    // were undone, so B is redone first and then C. A nested macro that refuses has already put
    // back its own children.
    QList<const QUndoCommand *> applied;
    for (int i = 0; i < children; ++i) {
        const QUndoCommand *child = step->child(direction == Direction::Undo ? children - 1 - i : i);
        if (!applyStep(child, direction)) {
            const Direction back = direction == Direction::Undo ? Direction::Redo : Direction::Undo;
            for (auto it = applied.crbegin(); it != applied.crend(); ++it) {
                if (!applyStep(*it, back))
                    qCritical() << "[UndoManager] Could not put back a part of:" << step->text();
            }
            return false;
        }
        applied.append(child);
    }
    return true;
}

bool UndoManager::moveIndex(Direction direction)
{
    const int current = m_stack->index();
    // The index counts the steps in effect: at 5, undo takes command 4 and redo command 5. Outside
    // the stack command() gives null.
    const QUndoCommand *step = m_stack->command(direction == Direction::Undo ? current - 1 : current);
    if (!step || !applyStep(step, direction)) {
        qWarning() << "[UndoManager]" << (direction == Direction::Undo ? "Undo" : "Redo")
                   << "refused, index stays at" << current;
        return false;
    }
    // The stack now calls undo() or redo() on the step just applied; the flag makes those calls
    // return at once, so the effect does not run twice.
    const QScopedValueRollback<bool> applied(m_effectsApplied, true);
    if (direction == Direction::Undo)
        m_stack->undo();
    else
        m_stack->redo();
    return true;
}

bool UndoManager::undo()
{
    // Also false while a macro is open, so a half-built macro cannot be undone.
    if (!m_stack->canUndo())
        return false;
    qDebug() << "[UndoManager] Undo:" << m_stack->undoText();
    return moveIndex(Direction::Undo);
}

bool UndoManager::redo()
{
    if (!m_stack->canRedo())
        return false;
    qDebug() << "[UndoManager] Redo:" << m_stack->redoText();
    return moveIndex(Direction::Redo);
}

void UndoManager::clear()
{
    qDebug() << "[UndoManager] Clear all history";
    // Switches the seal in pushCommand() off. A mark left at 2 would keep the push at index 2 of
    // the new history from merging, though nothing there was saved.
    m_savedIndex = -1;
    m_stack->clear();
}

// Sets Qt's clean mark, which isClean() reports; the index kept by markSaved() is separate and
// stays as it is.
void UndoManager::setClean()
{
    m_stack->setClean();
    qDebug() << "[UndoManager] Marked as clean at index:" << m_stack->cleanIndex();
}

// QUndoStack accepts a limit only while it is empty and otherwise warns and keeps the old one;
// undoLimit() tells which is in force.
void UndoManager::setUndoLimit(int limit)
{
    m_stack->setUndoLimit(limit);
    qDebug() << "[UndoManager] Set undo limit to:" << limit;
}

void UndoManager::beginMacro(const QString &text)
{
    m_stack->beginMacro(text);
    ++m_macroDepth;
    qDebug() << "[UndoManager] Begin macro:" << text;
}

void UndoManager::endMacro()
{
    if (m_macroDepth == 0) {
        qWarning() << "[UndoManager] endMacro without beginMacro";
        return;
    }
    // Lowered first, so a handler of the index change that ends the outermost macro already sees
    // depth 0 and its pushes are sealed as usual.
    --m_macroDepth;
    m_stack->endMacro();
    qDebug() << "[UndoManager] End macro";
}

void UndoManager::markSaved()
{
    m_savedIndex = m_stack->index();
}

void UndoManager::pushPropertyChange(QObject *target, const QString &propertyName, const QVariant &oldValue,
                                     const QVariant &newValue, const QString &text)
{
    if (!target) {
        qWarning() << "[UndoManager] pushPropertyChange: target is null";
        return;
    }
    const QString commandText = text.isEmpty() ? QStringLiteral("changed %1").arg(propertyName) : text;
    pushCommand(new PropertyChangeCommand(this, commandText, target, propertyName, oldValue, newValue));
}

void UndoManager::pushPropertyChange(QObject *target, const QString &propertyName, const QVariant &oldValue,
                                     const QVariant &newValue)
{
    pushPropertyChange(target, propertyName, oldValue, newValue, QString());
}

// Call this, like the other push functions, after the edit was made: the push itself changes
// nothing in the track.
void UndoManager::pushTrackElementMove(const QString &trackId, const QString &elementId, qlonglong oldPosition,
                                       qlonglong newPosition)
{
    pushCommand(new TrackElementMoveCommand(this, trackId, elementId, oldPosition, newPosition));
}

void UndoManager::pushTrackElementTrim(const QString &trackId, const QString &elementId, qlonglong oldStart,
                                       qlonglong oldEnd, qlonglong newStart, qlonglong newEnd)
{
    pushCommand(new TrackElementTrimCommand(this, trackId, elementId, oldStart, oldEnd, newStart, newEnd));
}

void UndoManager::pushAddTrackElement(const QString &trackId, const QVariantMap &elementData, int insertIndex)
{
    pushCommand(new AddTrackElementCommand(this, trackId, elementData, insertIndex));
}

// The record has to be read before the row goes, since undo rebuilds the element from it alone.
void UndoManager::pushRemoveTrackElement(const QString &trackId, const QString &elementId,
                                         const QVariantMap &elementData, int insertIndex)
{
    pushCommand(new RemoveTrackElementCommand(this, trackId, elementId, elementData, insertIndex));
}

void UndoManager::pushTrackElementProperty(const QString &trackId, const QString &elementId,
                                           const QString &propertyName, const QVariant &oldValue,
                                           const QVariant &newValue)
{
    pushCommand(new TrackElementPropertyCommand(this, trackId, elementId, propertyName, oldValue, newValue));
}
