#pragma once

// CPU time of this process, of its waited-for children and of any process by id, and the X
// server's process: what the benchmarks compare against their peers.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ProcessCpu {

inline double seconds(const rusage &u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double own()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u);
}

// Children that have ended and been waited for.
inline double children()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u);
}

// The X server is the peer of an X connection's socket.
inline pid_t xServerPid()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int ok = getsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_PEERCRED, &cred, &len);
    xcb_disconnect(c);
    return ok == 0 ? cred.pid : 0;
}

// User + system time of a running process, from /proc/<pid>/stat.
inline double ofProcess(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// User + system time of each thread alive now of this process (or of process `pid`), by thread
// id, with the thread's name less its numbers ("llvmpipe-3" is "llvmpipe-").
struct ThreadTime
{
    QString name;
    double seconds = 0;
};
inline QMap<QString, ThreadTime> threads(pid_t pid = 0)
{
    QMap<QString, ThreadTime> result;
    const QDir tasks(pid > 0 ? QStringLiteral("/proc/%1/task").arg(pid) : QStringLiteral("/proc/self/task"));
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        QString name = QString::fromUtf8(comm.readAll().trimmed());
        name.remove(digits);
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        result[tid] = {name, (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK))};
    }
    return result;
}

// The time the threads alive at both moments spent between them, summed by name.
inline QMap<QString, double> threadTimeBetween(const QMap<QString, ThreadTime> &before,
                                               const QMap<QString, ThreadTime> &after)
{
    QMap<QString, double> result;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto earlier = before.constFind(it.key());
        if (earlier != before.cend())
            result[it->name] += it->seconds - earlier->seconds;
    }
    return result;
}

} // namespace ProcessCpu
