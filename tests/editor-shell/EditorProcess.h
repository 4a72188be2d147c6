#pragma once

#include "LogFiles.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTest>

// The real editor program started as a process, with the lines it writes to its log from now on.
class EditorProcess
{
public:
    EditorProcess()
        : m_logPath(LogFiles::logFilePath(QtDebugMsg, QDate::currentDate()))
        , m_warningPath(LogFiles::logFilePath(QtWarningMsg, QDate::currentDate()))
        , m_logStart(QFile(m_logPath).size())
        , m_warningStart(QFile(m_warningPath).size())
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~EditorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void start(const QStringList &arguments, const QString &workingFolder = {})
    {
        m_process.setWorkingDirectory(workingFolder);
        m_process.start(QStringLiteral(VELREC_EDITOR), arguments);
    }
    // The exit code, or -1000 when the program did not end in time or crashed.
    int finish(int timeoutMs = 60000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1000;
        return m_process.exitCode();
    }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    // Debug, info and critical lines, then warnings (they go to a file of their own).
    QString newLog() const { return tail(m_logPath, m_logStart) + tail(m_warningPath, m_warningStart); }
    bool waitForLog(const QString &text, int timeoutMs = 60000) const
    {
        return QTest::qWaitFor([&] { return newLog().contains(text); }, timeoutMs);
    }

private:
    static QString tail(const QString &path, qint64 from)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(from);
        return QString::fromUtf8(file.readAll());
    }

    QProcess m_process;
    QString m_logPath;
    QString m_warningPath;
    qint64 m_logStart;
    qint64 m_warningStart;
};
