/*
 * Starts a child process, sends it text lines and gathers its standard output in a list that is
 * searched by prefix. start() empties the list and returns true once the child has said "ready".
 * After that the output handler adds lines, and its signal wakes waitFor() to search again.
 */
#pragma once

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

// Runs record_service_host and collects what it reports, line by line.
class RecordServiceProcess : public QObject
{
    Q_OBJECT
public:
    explicit RecordServiceProcess(QObject *parent = nullptr) : QObject(parent)
    {
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            // One read signal may bring several lines or part of one; a part stays buffered until
            // its newline comes.
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                lines.append(line);
                emit lineArrived(line);
            }
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~RecordServiceProcess() override { stop(); }

    bool start(const QString &address, int firstHandle = 1)
    {
        lines.clear();
        m_process.start(QStringLiteral(RECORD_SERVICE_HOST), { address, QString::number(firstHandle) });
        return waitFor(QStringLiteral("ready"));
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        // A child still running 10 seconds after "quit" is killed, and the last wait lets it end
        // before m_process is destroyed.
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    void send(const QString &line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }

    // Waits until a reported line starts with `prefix`.
    bool waitFor(const QString &prefix, int timeoutMs = 20000)
    {
        QSignalSpy arrived(this, &RecordServiceProcess::lineArrived);
        QDeadlineTimer deadline(timeoutMs);
        // Lines already collected count, so a prefix seen earlier returns at once. "registered 1 "
        // needs its final space, or handle 12 would match too.
        while (!hasLine(prefix)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            arrived.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return true;
    }
    bool hasLine(const QString &prefix) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    QStringList lines;

signals:
    void lineArrived(const QString &line);

private:
    QProcess m_process;
};
