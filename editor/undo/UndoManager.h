#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "EditorUndoCommand.h"

class QUndoStack;

// The editor's one undo history. Screens apply an edit first and then record it here; the
// commands' first redo therefore does nothing. Property steps are replayed by writing the
// property by name; track-element steps come back as request signals that the track views
// apply to their own list models.
//
// A track view that cannot apply a request (the element is gone, the index is out of range)
// calls refuseRequest() from its handler and leaves its model untouched. undo() and redo() then
// put back whatever the same step had already applied and keep the index where it was, so a
// refused step never leaves the models half changed.
class UndoManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoTextChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY redoTextChanged)
    Q_PROPERTY(bool isClean READ isClean NOTIFY cleanChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)

public:
    static constexpr int kDefaultUndoLimit = 100;

    // The process-wide manager, created on first use and never destroyed.
    static UndoManager *instance();

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    bool isClean() const;
    int count() const;
    int index() const;
    int undoLimit() const;

    // Records a command the caller has already applied; the manager takes it over. A null
    // command is ignored.
    void pushCommand(EditorUndoCommand *command);

    // Called by a request handler that could not apply the request it is handling.
    Q_INVOKABLE void refuseRequest(const QString &reason = {});

    // For the commands: emits one request and tells whether every handler accepted it.
    template<typename Emit>
    bool sendRequest(Emit emitRequest)
    {
        const bool outer = !m_inRequest;
        if (outer) {
            m_inRequest = true;
            m_requestRefused = false;
        }
        emitRequest();
        const bool accepted = !m_requestRefused;
        if (outer)
            m_inRequest = false;
        return accepted;
    }

    // True while undo() or redo() lets the stack move its index after the effects have already
    // been applied step by step.
    bool effectsApplied() const { return m_effectsApplied; }

public slots:
    // Both return false, and change nothing, when there is no step or the step was refused.
    bool undo();
    bool redo();
    void clear();
    void setClean();
    void setUndoLimit(int limit);
    void beginMacro(const QString &text);
    void endMacro();
    // The project file now holds the state at the current index: a later push becomes a step
    // of its own rather than merging into the step that was saved.
    void markSaved();

    void pushPropertyChange(QObject *target, const QString &propertyName, const QVariant &oldValue,
                            const QVariant &newValue, const QString &text);
    void pushPropertyChange(QObject *target, const QString &propertyName, const QVariant &oldValue,
                            const QVariant &newValue);
    void pushTrackElementMove(const QString &trackId, const QString &elementId, qlonglong oldPosition,
                              qlonglong newPosition);
    void pushTrackElementTrim(const QString &trackId, const QString &elementId, qlonglong oldStart,
                              qlonglong oldEnd, qlonglong newStart, qlonglong newEnd);
    void pushAddTrackElement(const QString &trackId, const QVariantMap &elementData, int insertIndex);
    void pushRemoveTrackElement(const QString &trackId, const QString &elementId, const QVariantMap &elementData,
                                int insertIndex);
    void pushTrackElementProperty(const QString &trackId, const QString &elementId, const QString &propertyName,
                                  const QVariant &oldValue, const QVariant &newValue);

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(const QString &undoText);
    void redoTextChanged(const QString &redoText);
    void cleanChanged(bool clean);
    void countChanged(int count);
    void indexChanged(int index);
    void requestMoveElement(const QString &trackId, const QString &elementId, qlonglong position);
    void requestTrimElement(const QString &trackId, const QString &elementId, qlonglong start, qlonglong end);
    void requestAddElement(const QString &trackId, const QVariantMap &elementData, int insertIndex);
    void requestRemoveElement(const QString &trackId, const QString &elementId);
    void requestSetElementProperty(const QString &trackId, const QString &elementId, const QString &propertyName,
                                   const QVariant &value);

private slots:
    void onStackIndexChanged(int index);

private:
    using Direction = EditorUndoCommand::Direction;
    // Applies one step (a command or a macro) with rollback; true when all of it applied.
    bool applyStep(const QUndoCommand *step, Direction direction);
    bool moveIndex(Direction direction);

    QUndoStack *m_stack = nullptr;
    int m_macroDepth = 0;
    int m_savedIndex = -1;
    bool m_inRequest = false;
    bool m_requestRefused = false;
    bool m_effectsApplied = false;
};
