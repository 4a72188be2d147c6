/*
 * Logs the calls made to the editor and, once an EditMetadata is bound, counts its redraw requests
 * and collects new names while the project has a file path.
 */
#include "FakeOrvaneEditor.h"

#include "editing/EditMetadata.h"

FakeOrvaneEditor::FakeOrvaneEditor(std::shared_ptr<RecordMetadata> project, QStringList *log, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_log(log)
{
}

void FakeOrvaneEditor::bindEditMetadata(QObject *object)
{
    record(QStringLiteral("bindEditMetadata"));
    auto *editMetadata = qobject_cast<EditMetadata *>(object);
    // An object of another type casts to null: m_bound becomes null and no signal is connected.
    m_bound = editMetadata;
    if (!editMetadata)
        return;
    connect(editMetadata, &EditMetadata::requestRefreshFrame, this, [this]() { ++m_redraws; });
    connect(editMetadata, &EditMetadata::projectNameChanged, this, [this]() {
        if (m_project && !m_project->projectFilePath().isEmpty())
            m_renames.append(m_bound->projectName());
    });
}

void FakeOrvaneEditor::record(const QString &call)
{
    if (m_log)
        m_log->append(QStringLiteral("editor.") + call);
}
