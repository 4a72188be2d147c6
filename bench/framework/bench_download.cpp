// Downloads one large file from a local HTTP server (python3 -m http.server) with HttpDownload,
// then the same file with "curl -o", and compares the wall times.
// Usage: bench_download [--size-mb N]   (default 500)
#include "HttpDownload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForServer(int port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool writeSourceFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131 + 7) & 0xff);
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk.constData(), qMin<qint64>(chunk.size(), bytes - written));
    return file.size() == bytes;
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / (1024.0 * 1024.0) / (double(ms) / 1000.0) : 0.0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("size-mb"), QStringLiteral("Size of the file in MiB."), QStringLiteral("N"), QStringLiteral("500")});
    parser.addHelpOption();
    parser.process(app);
    const qint64 bytes = parser.value(QStringLiteral("size-mb")).toLongLong() * 1024 * 1024;

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("serve/big.bin"));
    QDir().mkpath(dir.filePath(QStringLiteral("serve")));
    if (!writeSourceFile(source, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    const int port = freePort();
    QProcess server;
    server.setProgram(QStringLiteral("python3"));
    server.setArguments({QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port), QStringLiteral("--bind"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), dir.filePath(QStringLiteral("serve"))});
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted() || !waitForServer(port)) {
        std::fprintf(stderr, "the HTTP server did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);

    QElapsedTimer timer;
    timer.start();
    HttpDownload download(dir.filePath(QStringLiteral("ours.bin")), QString());
    QString error;
    const bool ok = download.download(url, error);
    const qint64 oursMs = timer.elapsed();
    if (!ok || QFile(dir.filePath(QStringLiteral("ours.bin"))).size() != bytes) {
        std::fprintf(stderr, "HttpDownload failed: %s\n", qPrintable(error));
        return 1;
    }

    timer.restart();
    const int curlExit = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"),
                                                                    dir.filePath(QStringLiteral("curl.bin")), url});
    const qint64 curlMs = timer.elapsed();
    server.kill();
    server.waitForFinished();
    if (curlExit != 0 || QFile(dir.filePath(QStringLiteral("curl.bin"))).size() != bytes) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }

    std::printf("file: %lld MiB\n", static_cast<long long>(bytes / (1024 * 1024)));
    std::printf("HttpDownload: %lld ms, %.1f MiB/s\n", static_cast<long long>(oursMs), mbPerSecond(bytes, oursMs));
    std::printf("curl -o:      %lld ms, %.1f MiB/s\n", static_cast<long long>(curlMs), mbPerSecond(bytes, curlMs));
    std::printf("ratio %.3f (HttpDownload wall time / curl -o wall time)\n", curlMs > 0 ? double(oursMs) / double(curlMs) : 0.0);
    return 0;
}
