// Downloads one large file from a local HTTP server (python3 -m http.server) with HttpDownload,
// then the same file with "curl -o", and compares the wall times.
// Usage: bench_download [--size-mb N] [--rounds N]   (defaults 500 and 3; the best round of each counts)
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
// Writes a patterned file, serves it over loopback and fetches it in turn with HttpDownload and
// curl, keeping the shortest time of each side. The file must be complete and the server accepting
// connections before the first timed round, and a failed or wrongly sized download ends the run.
// The port comes from listening on port 0, which lets the system choose a free one; it is released
// again when the probe goes out of scope, so that the server can bind it.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A started process is not yet a listening one, so this tries to connect until it succeeds. A
// refused connection fails at once and costs only the pause, about 10 s over all attempts;
// attempts that time out double that.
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
    // One MiB is filled once and written repeatedly, so memory use does not grow with the file.
    // The bytes run 7, 138, 13 and so on, repeating every 256.
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131 + 7) & 0xff);
    // The last write is cut to what remains, for sizes that are not a multiple of the chunk.
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk.constData(), qMin<qint64>(chunk.size(), bytes - written));
    // The single writes are not checked; one that fell short, as on a full disk, shows up here.
    return file.size() == bytes;
}

// Counts in MiB: 500 MiB in 250 ms gives 2000. A time of 0 ms gives 0 instead of a division by
// zero.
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
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Downloads per side; the best counts."), QStringLiteral("N"), QStringLiteral("3")});
    parser.addHelpOption();
    parser.process(app);
    const qint64 bytes = parser.value(QStringLiteral("size-mb")).toLongLong() * 1024 * 1024;
    // Text that is not a number converts to 0 and is raised to 1, so both best times get set.
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("serve/big.bin"));
    // QFile does not create missing folders. The downloads go one level up, outside the served
    // folder.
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
    // The server logs every request; unread output would otherwise pile up in QProcess.
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted() || !waitForServer(port)) {
        std::fprintf(stderr, "the HTTP server did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);

    // Alternating rounds, best of each: the machine may be busy with other work.
    qint64 oursMs = -1;
    // -1 marks that no round has finished, since 0 ms is a possible result.
    qint64 curlMs = -1;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        const QString ours = dir.filePath(QStringLiteral("ours.bin"));
        // Started before the object is built, so its setup counts, as starting the curl process
        // does below.
        timer.start();
        HttpDownload download(ours, QString());
        QString error;
        const bool ok = download.download(url, error);
        const qint64 elapsed = timer.elapsed();
        if (!ok || QFile(ours).size() != bytes) {
            std::fprintf(stderr, "HttpDownload failed: %s\n", qPrintable(error));
            return 1;
        }
        oursMs = oursMs < 0 ? elapsed : qMin(oursMs, elapsed);
        std::printf("round %d HttpDownload: %lld ms\n", round + 1, static_cast<long long>(elapsed));

        const QString theirs = dir.filePath(QStringLiteral("curl.bin"));
        timer.restart();
        const int curlExit = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url});
        const qint64 curlElapsed = timer.elapsed();
        // Without -f, curl exits with 0 even on an HTTP error page, so the size has to be compared
        // too.
        if (curlExit != 0 || QFile(theirs).size() != bytes) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlMs = curlMs < 0 ? curlElapsed : qMin(curlMs, curlElapsed);
        std::printf("round %d curl -o:      %lld ms\n", round + 1, static_cast<long long>(curlElapsed));
        // Each round then creates its files anew, and the disk holds at most the source and two
        // copies.
        QFile::remove(ours);
        QFile::remove(theirs);
    }
    // The server would run on by itself. The early returns above leave stopping it to the QProcess
    // destructor, which runs before the folder is removed.
    server.kill();
    server.waitForFinished();

    std::printf("file: %lld MiB\n", static_cast<long long>(bytes / (1024 * 1024)));
    std::printf("HttpDownload (best): %lld ms, %.1f MiB/s\n", static_cast<long long>(oursMs), mbPerSecond(bytes, oursMs));
    std::printf("curl -o (best):      %lld ms, %.1f MiB/s\n", static_cast<long long>(curlMs), mbPerSecond(bytes, curlMs));
    // Uses the best rounds only: 800 ms against 1000 ms prints 0.800, so below 1 HttpDownload is
    // faster.
    std::printf("ratio %.3f (HttpDownload wall time / curl -o wall time)\n", curlMs > 0 ? double(oursMs) / double(curlMs) : 0.0);
    return 0;
}
