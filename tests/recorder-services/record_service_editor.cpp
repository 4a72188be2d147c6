// An editor's end of the record service in a process of its own, as editors connect: the replica
// generated from the same interface definition, driven by tab-separated commands on standard
// input. Every command answers one "reply" line; the replica's signals arrive as "event" lines.
//   record_service_editor URL
#include "rep_RecordService_replica.h"

#include <QCoreApplication>
#include <QRemoteObjectNode>
#include <QRemoteObjectPendingReply>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 10000;

void printLine(const QStringList &fields)
{
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output is a pipe here and would be buffered in blocks; without the flush the test
    // would wait for a line still held in this process.
    std::fflush(stdout);
}

template <typename T>
T answer(QRemoteObjectPendingReply<T> reply)
{
    // A call that times out gives a default value (0, false or an empty string). The reply line
    // still goes out, but it looks the same as a real answer of that value.
    return reply.waitForFinished(kWaitMs) ? reply.returnValue() : T();
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QRemoteObjectNode node;
    if (!node.connectToNode(QUrl(QString::fromLocal8Bit(argv[1]))))
        return 1;
    // Declared after the node, so the replica is destroyed before the node it came from.
    std::unique_ptr<RecordServiceReplica> replica(node.acquire<RecordServiceReplica>());
    RecordServiceReplica *r = replica.get();

    // The handlers are connected before exec(), so state changes that the event loop brings are
    // printed; connectTo() on the other side waits for the one to the valid state.
    QObject::connect(r, &QRemoteObjectReplica::stateChanged, [](QRemoteObjectReplica::State state) {
        printLine({QStringLiteral("event"), QStringLiteral("state"), QString::number(int(state))});
    });
    QObject::connect(r, &RecordServiceReplica::historyListChanged,
                     [] { printLine({QStringLiteral("event"), QStringLiteral("historyListChanged")}); });
    QObject::connect(r, &RecordServiceReplica::configUpdated, [](const QString &key, const QString &value) {
        // Fields are written as they are, so a key or value must hold no tab or newline: the
        // reader expects exactly four fields on one line.
        printLine({QStringLiteral("event"), QStringLiteral("configUpdated"), key, value});
    });
    QObject::connect(r, &RecordServiceReplica::recordingStopped, [](const QString &path) {
        printLine({QStringLiteral("event"), QStringLiteral("recordingStopped"), path});
    });

    QByteArray pending;
    // Reading commands through a notifier keeps them on the same thread and event loop as the
    // replica's own traffic, so neither holds up the other between commands.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        // One read for each activation. The notifier fires again while input remains, whereas a
        // second read here could block on an empty pipe.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        // Zero is end of file, which TestEditor's destructor causes by closing the write channel;
        // a read error ends the program too.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(got));
        int end;
        // One read may hold several commands or part of one; the rest stays in pending until its
        // newline comes.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList f = QString::fromUtf8(pending.left(end)).split(QLatin1Char('\t'));
            pending.remove(0, end + 1);
            const QString &command = f.at(0);
            // Kept for the slots without a return value. It tells that the call was handed to the
            // replica, not that the service has carried it out, so a test has to poll for the
            // effect.
            QString result = QStringLiteral("sent");
            // The field count is part of each match for commands with arguments: "register" with
            // only an id has two fields, falls through to "unknown command" and still gets its one
            // reply.
            if (command == QLatin1String("register") && f.size() == 3)
                result = QString::number(answer(r->registerClient(f.at(1), f.at(2))));
            else if (command == QLatin1String("unregister") && f.size() == 2)
                r->unregisterClient(f.at(1).toInt());
            else if (command == QLatin1String("setConfig") && f.size() == 3)
                r->setConfig(f.at(1), f.at(2));
            else if (command == QLatin1String("getConfig") && f.size() == 2)
                result = answer(r->getConfig(f.at(1)));
            else if (command == QLatin1String("startRecording"))
                result = flag(answer(r->startRecording()));
            else if (command == QLatin1String("stopRecording"))
                result = flag(answer(r->stopRecording()));
            else if (command == QLatin1String("pauseRecording"))
                result = flag(answer(r->pauseRecording()));
            else if (command == QLatin1String("resumeRecording"))
                result = flag(answer(r->resumeRecording()));
            else if (command == QLatin1String("notifyHistoryListChanged"))
                r->notifyHistoryListChanged();
            else if (command == QLatin1String("properties"))
                result = QStringLiteral("%1,%2,%3").arg(r->clientCount()).arg(flag(r->isRecording()), flag(r->isPaused()));
            else
                result = QStringLiteral("unknown command");
            printLine({QStringLiteral("reply"), result});
        }
    });
    return QCoreApplication::exec();
}
