#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

class OrvaneEditor;

// The record-service client as the screens see it ("gRecordClient"), counting the history
// notices instead of sending them: no recorder runs beside these tests.
class RecordClientDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int notifyCount MEMBER m_notifyCount NOTIFY notified)

public:
    using QObject::QObject;
    Q_INVOKABLE void notifyHistoryListChanged()
    {
        ++m_notifyCount;
        emit notified();
    }

signals:
    void notified();
    void activateWindowRequested();
    void historyListChanged();

private:
    int m_notifyCount = 0;
};

// What the editor screens' QML tests need of the machine: the generated project opened in the
// real editor facade, its file and history entry as they are on disk, the settings file, and
// screenshots.
class EditorExportSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString projectFile READ projectFile CONSTANT)

public:
    explicit EditorExportSupport(QObject *parent = nullptr);

    // Generates the project and opens it; an error text, or empty.
    QString openProject(OrvaneEditor *editor);
    QString projectFile() const { return m_projectFile; }

    Q_INVOKABLE QString projectNameOnDisk() const;
    Q_INVOKABLE QString historyNameOnDisk() const;
    Q_INVOKABLE qint64 projectFileModified() const;
    Q_INVOKABLE QString settingsFileText() const;
    Q_INVOKABLE bool grab(QQuickWindow *window, const QString &name) const;

private:
    QString m_root;
    QString m_projectFile;
};
