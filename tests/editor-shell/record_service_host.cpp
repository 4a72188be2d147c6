// A stand-in for the recorder's service in a process of its own (the source and the replica
// cannot be linked into one program). It keeps registrations and configuration like the
// recorder's host and talks to the test over its standard streams:
//   out: "ready", "registered <handle> <clientId> <projectPath>", "unregistered <handle>",
//        "count <clientCount>" after each of the two
//   in:  "activate <path>", "quit"
#include "rep_RecordService_source.h"

#include <QCoreApplication>
#include <QHash>
#include <QRemoteObjectHost>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

class RecordServiceSourceDouble : public RecordServiceSimpleSource
{
public:
    explicit RecordServiceSourceDouble(int firstHandle) : m_nextHandle(firstHandle) {}
    bool startRecording() override { setIsRecording(true); emit recordingStarted(); return true; }
    bool stopRecording() override { setIsRecording(false); emit recordingStopped({}); return true; }
    bool pauseRecording() override { setIsPaused(true); emit recordingPaused(); return true; }
    bool resumeRecording() override { setIsPaused(false); emit recordingResumed(); return true; }
    int registerClient(QString clientId, QString projectPath) override
    {
        const int handle = m_nextHandle++;
        m_clients.insert(handle, clientId);
        setClientCount(m_clients.size());
        say(QStringLiteral("registered %1 %2 %3").arg(handle).arg(clientId, projectPath));
        say(QStringLiteral("count %1").arg(clientCount()));
        return handle;
    }
    void unregisterClient(int clientHandle) override
    {
        if (m_clients.remove(clientHandle))
            setClientCount(m_clients.size());
        say(QStringLiteral("unregistered %1").arg(clientHandle));
        say(QStringLiteral("count %1").arg(clientCount()));
    }
    void setConfig(QString key, QString value) override { m_config.insert(key, value); }
    QString getConfig(QString key) override { return m_config.value(key); }
    void notifyHistoryListChanged() override { emit historyListChanged(); }

private:
    int m_nextHandle;
    QHash<int, QString> m_clients;
    QHash<QString, QString> m_config;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    // The second argument, when given, is the first handle to hand out.
    RecordServiceSourceDouble source(args.size() > 2 ? args.at(2).toInt() : 1);
    QRemoteObjectHost host(QUrl(args.at(1)));
    if (!host.enableRemoting(&source, QStringLiteral("RecordService")))
        return 3;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QString &line : QString::fromUtf8(buffer, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line == QLatin1String("quit"))
                app.quit();
            else if (line.startsWith(QLatin1String("activate ")))
                emit source.activateWindow(line.mid(9));
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
