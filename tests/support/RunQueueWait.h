// How long the threads that carry captured sound to us stood ready to run without a processor:
// the sound server's threads, libpulse's main-loop threads of this process and the thread that
// asks. On a machine with more work than cores that wait is what delays a block, whatever the
// code does; the kernel counts it per thread (/proc/.../schedstat, nanoseconds).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace RunQueueWait {

inline qint64 ofFile(const QString &schedstat)
{
    QFile file(schedstat);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

// The schedstat files of a process's threads, those named `name` only when it is given.
inline QStringList threadFiles(const QString &pid, const QByteArray &name = {})
{
    QStringList files;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.isEmpty()) {
            QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
        }
        files << tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat");
    }
    return files;
}

// The sound server's process id, from the pid file beside its socket (PULSE_SERVER=unix:...).
inline QString soundServerPid()
{
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (!server.startsWith(QStringLiteral("unix:")))
        return {};
    QFile pidFile(QFileInfo(server.mid(5)).dir().filePath(QStringLiteral("pid")));
    return pidFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(pidFile.readAll().trimmed()) : QString();
}

// Sums the run-queue wait of the sound server's threads, of this process's libpulse main loops
// (found once, on the first reading) and of the calling thread.
class Chain
{
public:
    qint64 nowNs()
    {
        if (!m_resolved) {
            m_resolved = true;
            m_files = threadFiles(QStringLiteral("self"), QByteArrayLiteral("threaded-ml"));
            const QString server = soundServerPid();
            if (!server.isEmpty())
                m_files += threadFiles(server);
        }
        qint64 total = ofFile(QStringLiteral("/proc/thread-self/schedstat"));
        for (const QString &file : std::as_const(m_files))
            total += ofFile(file);
        return total;
    }

private:
    bool m_resolved = false;
    QStringList m_files;
};

} // namespace RunQueueWait
