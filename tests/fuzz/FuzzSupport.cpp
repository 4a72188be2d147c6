/*
 * Gives the fuzz entry points a quiet log, a temporary folder for their input and a common way to
 * report a broken condition. An entry point calls setUp() first, then writeInput() if its reader
 * needs a real file. Errors end in abort(), because libFuzzer reports a crash but would not notice
 * a return value.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

namespace {

void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(text));
        std::abort();
    }
}

QTemporaryDir &temporaryFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void setUp()
{
    // The initialiser of a local static runs once per process, so repeated calls cost almost
    // nothing. A non-empty VELREC_FUZZ_LOG keeps the messages visible.
    static const bool done = [] {
        if (qEnvironmentVariableIsEmpty("VELREC_FUZZ_LOG"))
            qInstallMessageHandler(&dropMessage);
        return true;
    }();
    Q_UNUSED(done);
}

QString folder()
{
    if (!temporaryFolder().isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(temporaryFolder().errorString()));
        std::abort();
    }
    return temporaryFolder().path();
}

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = QDir(folder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace FuzzSupport
