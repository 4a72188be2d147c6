#pragma once

#include "editing/EditorHost.h"
#include "project/RecordMetadata.h"

#include <QObject>
#include <QStringList>

#include <memory>

class EditMetadata;

// The editor facade as EditMetadata sees it, recording what it is asked: its update calls go
// into `log` (shared with a SignalLog, so calls and signals keep their order), each
// requestRefreshFrame counts as a preview redraw, and each projectNameChanged as a rename of
// the history entry. Holds the project the way the facade does between open and close.
class FakeOrvaneEditor : public QObject, public EditorHost
{
    Q_OBJECT
    Q_INTERFACES(EditorHost)

public:
    explicit FakeOrvaneEditor(std::shared_ptr<RecordMetadata> project, QStringList *log = nullptr,
                              QObject *parent = nullptr);

    RecordMetadata *metadata() const override { return m_project.get(); }
    void bindEditMetadata(QObject *editMetadata) override;
    void updateCanvasSize() override { record(QStringLiteral("updateCanvasSize")); }
    void updateBackground() override { record(QStringLiteral("updateBackground")); }
    void updateCursor() override { record(QStringLiteral("updateCursor")); }
    void updateSubtitle() override { record(QStringLiteral("updateSubtitle")); }

    EditMetadata *bound() const { return m_bound; }
    int redraws() const { return m_redraws; }
    QStringList renames() const { return m_renames; }

private:
    void record(const QString &call);

    std::shared_ptr<RecordMetadata> m_project;
    QStringList *m_log = nullptr;
    EditMetadata *m_bound = nullptr;
    int m_redraws = 0;
    QStringList m_renames;
};
