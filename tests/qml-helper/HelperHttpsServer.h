/*
 * Runs a Python HTTPS server as a child process and gives a test its address, its content and the
 * requests it got. start() has the certificates made, launches the server and learns the port from
 * the first line of its output, so url() and port() are useful only once start() has returned an
 * empty text. serve() and requests() reach the server through files in the shared temporary
 * folder, not over the network.
 */
#pragma once

// helper_https_server.py with a throw-away CA (tests/framework/make_test_ca.sh) that the process
// trusts alone for the test's length.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

class HelperHttpsServer
{
public:
    // An error text, or empty when the server runs.
    QString start()
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("served")))
            return QStringLiteral("no temporary folder");
        if (QProcess::execute(QStringLiteral(TEST_CA_SCRIPT), {m_dir.path()}) != 0)
            return QStringLiteral("make_test_ca.sh failed");
        m_server.setProgram(QStringLiteral("python3"));
        m_server.setArguments({QStringLiteral(HELPER_HTTPS_SERVER), path("server.pem"), path("server.key"),
                               path("served"), path("requests.log")});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted())
            return QStringLiteral("python3 did not start");
        QDeadlineTimer deadline(60000);
        // Waits in short steps because a read may bring only part of a line; on timeout the empty
        // read below becomes port 0.
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        m_port = m_server.readLine().trimmed().toInt();
        if (m_port <= 0)
            return QStringLiteral("the server gave no port");
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities instead of adding one, so connections that take the
        // default configuration afterwards accept only chains ending in ca.pem.
        ssl.setCaCertificates(QSslCertificate::fromPath(path("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(ssl);
        return {};
    }

    ~HelperHttpsServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    QString url(const QString &pathAndQuery) const
    {
        // The path goes in last, so a "%20" in it is not taken for a place marker.
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
    }
    int port() const { return m_port; }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    bool serve(const QString &name, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(QStringLiteral("served/") + name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // Every request so far: {"method", "path", "query", "type", "headers", "body"}.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> result;
        QFile log(path("requests.log"));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n')) {
                // The newline after the last entry leaves an empty piece after the split.
                if (!line.isEmpty())
                    result.append(QJsonDocument::fromJson(line).object());
            }
        }
        return result;
    }

private:
    // Declared before m_server and so destroyed after it: the folder outlives the process that
    // uses it.
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};
