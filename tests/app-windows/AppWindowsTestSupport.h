#pragma once

#include <QDBusConnection>
#include <QLocalServer>
#include <QObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <memory>

class HelperHttpsServer;
class FileManagerRecorder;

// What the application windows' QML tests need of the machine: generated projects (also hostile
// ones), an editor holding a project's lock, the stub editor's log, the file manager's requests
// on the private session bus, a local HTTPS server, the About crash in a child process and
// screenshots.
class AppWindowsTestSupport : public QObject
{
    Q_OBJECT

public:
    explicit AppWindowsTestSupport(QObject *parent = nullptr);
    ~AppWindowsTestSupport() override;

    // An error text, or empty when the file manager answers on the session bus.
    QString startFileManager();

    Q_INVOKABLE QString root() const { return m_root.path(); }
    // A project folder "<root>/<name>" with "<sessionId>.kwtp", its assets folder, a screen
    // video and a thumbnail. Options: "missingVideo" and "noThumbnail" (bool), "projectName" (string).
    Q_INVOKABLE QString makeProject(const QString &name, const QVariantMap &options = {});
    // A project whose file points outside its folder in the way `kind` names, and a sentinel
    // file out there: {"projectPath", "sentinel", "outsideFolder"}.
    Q_INVOKABLE QVariantMap makeHostileProject(const QString &kind);
    Q_INVOKABLE bool exists(const QString &path) const;
    // Every file and link under the folder, relative to it, sorted.
    Q_INVOKABLE QStringList listTree(const QString &folder) const;
    Q_INVOKABLE bool checkResources(const QString &projectPath) const;

    // Listens as the editor that has the project open does.
    Q_INVOKABLE bool holdEditorLock(const QString &projectPath);
    Q_INVOKABLE void releaseEditorLock();
    // The stub editor's starts, each as its argument list.
    Q_INVOKABLE QVariantList editorStarts() const;
    Q_INVOKABLE void setEditorRunnable(bool runnable);
    // The address an editor started without one is given: the record service in this test's
    // runtime folder.
    Q_INVOKABLE QString runtimeRecordServiceUrl() const;
    Q_INVOKABLE QStringList fileManagerRequests() const;

    Q_INVOKABLE QString startHttps();
    Q_INVOKABLE bool serve(const QString &name, const QString &content);
    Q_INVOKABLE QString httpsUrl(const QString &pathAndQuery) const;
    Q_INVOKABLE QVariantList httpsRequests() const;
    Q_INVOKABLE void setSetting(const QString &key, const QVariant &value);
    // The user's settings file as it is on disk (empty when it does not exist).
    Q_INVOKABLE QString settingsFileText() const;

    // Runs the About window in a child process and types `keys` ("U", "D", "L", "R", "B", "A"
    // or "X" for another key) into it: {"crashed": bool, "exitCode": int, "output": string}.
    Q_INVOKABLE QVariantMap runAboutChild(const QString &keys);

    // How the stub crash-report program was started, one line per start, and the dump writer's
    // stack reports in the log folder.
    Q_INVOKABLE QStringList reportProgramStarts() const;
    Q_INVOKABLE QStringList crashReports() const;

    // Presses and releases each key in the window, as typed with the window focused.
    Q_INVOKABLE void typeKeys(QQuickWindow *window, const QVariantList &keys) const;

    // Saves the window's picture as "<output>/<name>.png"; false when it cannot.
    Q_INVOKABLE bool grab(QQuickWindow *window, const QString &name) const;

private:
    QString editorLogPath() const;
    QString reportProgramLogPath() const;

    QTemporaryDir m_root;
    QLocalServer m_editorLock;
    QString m_busAddress;
    QThread m_fileManagerThread;
    FileManagerRecorder *m_fileManager = nullptr;
    std::unique_ptr<HelperHttpsServer> m_https;
};
