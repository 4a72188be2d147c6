#pragma once

// Running the peers of the subtitle benchmarks: a program to its end with its wall time and
// peak memory, and FFmpeg quietly.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace SubtitleBench {

struct Measured
{
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program to its end; its wall time and its peak resident memory. GNU time starts it
// from its own small process: a child spawned straight from this one would count this
// process's memory (the model) in its peak.
inline Measured measure(const QString &program, const QStringList &arguments, const QString &peakFile = QString())
{
    QStringList command = arguments;
    QString executable = program;
    if (!peakFile.isEmpty()) {
        command = QStringList{"-f", "%M", "-o", peakFile, program} + arguments;
        executable = QStringLiteral("/usr/bin/time");
    }
    QList<QByteArray> storage{QFile::encodeName(executable)};
    for (const QString &argument : command)
        storage.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Measured result;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            result.seconds = timer.nsecsElapsed() / 1e9;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!peakFile.isEmpty()) {
        QFile peak(peakFile);
        if (peak.open(QIODevice::ReadOnly))
            result.peakKb = peak.readAll().trimmed().split('\n').last().toLong();
    }
    if (!result.ok)
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(program), qPrintable(arguments.join(' ')));
    return result;
}

inline bool ffmpeg(const QStringList &arguments)
{
    return measure(QStringLiteral("/usr/bin/ffmpeg"),
                   QStringList{"-nostdin", "-y", "-hide_banner", "-loglevel", "error"} + arguments).ok;
}

} // namespace SubtitleBench
