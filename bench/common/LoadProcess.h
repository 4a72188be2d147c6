#pragma once

// A load of busy threads at normal priority in a process of its own — the benchmark started
// again with "--spin N" — so that no recorder's CPU time counts it.
#include "BusyLoad.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

class LoadProcess
{
public:
    // First thing in main(): when this process is the load, it spins until it is killed.
    static void spinIfAsked(int argc, char **argv)
    {
        if (argc < 2 || qstrcmp(argv[1], "--spin") != 0)
            return;
        BusyLoad load(argc > 2 ? std::max(1, atoi(argv[2])) : BusyLoad::twicePerCore());
        for (;;)
            pause();
    }

    ~LoadProcess() { stop(); }

    bool start(int threads)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--spin"), QString::number(threads)});
        return m_process.waitForStarted(5000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};
