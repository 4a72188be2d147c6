/*
 * Runs a Python HTTPS server as a child process for one test and gives access to its address,
 * certificate files and log of received requests. start() has to succeed before url() means
 * anything, because the port comes from the server's first line of output. The server and this
 * class share only the temporary folder: the certificates are made there, and posts() reads back
 * from the log file there. The destructor ends the process.
 */
#pragma once

// A local HTTPS server with a throw-away CA made at test time (make_test_ca.sh and
// https_test_server.py beside this file).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

class TestHttpsServer
{
public:
    // Returns an error text, or empty when the server runs.
    QString start(const QString &redirectTarget = QString())
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (QProcess::execute(QStringLiteral(TEST_CA_SCRIPT), {m_dir.path()}) != 0)
            return QStringLiteral("make_test_ca.sh failed");
        m_server.setProgram(QStringLiteral("python3"));
        m_server.setArguments({QStringLiteral(HTTPS_TEST_SERVER), path("server.pem"), path("server.key"), logPath(),
                               redirectTarget});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted())
            return QStringLiteral("python3 did not start");
        const QDeadlineTimer deadline(60000);
        // Waits for a whole line, so that half a port number is never parsed. Each wait is short,
        // and the deadline ends the loop after 60 seconds.
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        // No line or a line that is no number gives 0, which is reported as a failed start.
        m_port = m_server.readLine().trimmed().toInt();
        return m_port > 0 ? QString() : QStringLiteral("the HTTPS server gave no port");
    }

    ~TestHttpsServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    QString url(const QString &pathAndQuery) const
    {
        // The path goes in last, so an escape such as %20 in it is not taken for a placeholder.
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString caFile() const { return path("ca.pem"); }
    QString otherCaFile() const { return path("other-ca.pem"); }
    QString logPath() const { return path("posts.log"); }

    // Every POST so far: {"path", "query", "records"}.
    QList<QJsonObject> posts() const
    {
        QList<QJsonObject> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                result.append(QJsonDocument::fromJson(line).object());
        }
        return result;
    }

    void clearPosts() const { QFile::remove(logPath()); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};
