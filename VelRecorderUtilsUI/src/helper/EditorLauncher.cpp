/*
 * Starts the editor as a detached process, or finds out whether one already has a project open.
 * The probe connects to the local socket whose name ProjectInstance derives from the path; being
 * accepted is the whole answer, and no data is exchanged. launch does not probe by itself.
 */
#include "EditorLauncher.h"

#include "NaroSettings.h"
#include "ProjectInstance.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

QString EditorLauncher::editorProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VelRecorderEditUI");
}

QStringList EditorLauncher::arguments(const QString &projectPath, const QString &serverUrl, bool debug)
{
    // launch logs the element at index 1 as the path, so the normalised path has to stay second.
    QStringList result{QStringLiteral("--project"), ProjectInstance::normalizedPath(projectPath),
                       QStringLiteral("--server"), serverUrl};
    if (debug)
        result << QStringLiteral("--debug");
    return result;
}

bool EditorLauncher::launch(const QString &program, const QString &projectPath, const QString &serverUrl,
                            qint64 *startedPid)
{
    const QFileInfo programInfo(program);
    // Checked ahead of the start so that a missing program gets a warning that names its path.
    if (!programInfo.isFile() || !programInfo.isExecutable()) {
        qWarning().noquote() << "[QmlHelper] Editor not found:" << program;
        return false;
    }
    const QStringList editorArguments = arguments(projectPath, serverUrl, NaroSettings::instance()->zonDebug());
    qint64 pid = 0;
    if (!QProcess::startDetached(program, editorArguments, QString(), &pid)) {
        qWarning() << "[QmlHelper] Failed to start editor";
        return false;
    }
    qDebug().noquote() << "[QmlHelper] Editor launched (detached), path:" << editorArguments.at(1) << "PID:" << pid;
    // Written only after a successful start; on failure the caller's variable keeps its value.
    if (startedPid)
        *startedPid = pid;
    return true;
}

bool EditorLauncher::isProjectEditing(const QString &projectPath)
{
    // A blank path names no project, so no server name is derived from it.
    if (projectPath.trimmed().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(ProjectInstance::serverName(projectPath), QIODevice::ReadWrite);
    // Blocks the calling thread; a timeout and a refused connection both count as not editing.
    if (!socket.waitForConnected(kProbeWaitMs))
        return false;
    socket.disconnectFromServer();
    return true;
}
