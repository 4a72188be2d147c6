/*
 * Both public functions pass an argument list to runTool, which blocks until the process ends or
 * its time runs out and counts only a normal exit with code 0 as success.
 */
#include "FfmpegTool.h"

#include <QProcess>

namespace VelRecTest {

namespace {

bool runTool(const QString &program, const QStringList &args, int timeoutMs, QByteArray *out, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.start();
    if (!process.waitForStarted(10000)) {
        if (error)
            *error = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    // With its input closed, a tool that reads stdin meets end of file at once instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process up to 2 s to end before the QProcess is destroyed.
        process.waitForFinished(2000);
        if (error)
            *error = program + QStringLiteral(" timed out");
        return false;
    }
    // Filled before the exit check, so `out` can hold partial output although the result is false.
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(" failed (%1): ").arg(process.exitCode())
                + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace

bool runFfmpeg(const QStringList &args, QString *error, int timeoutMs)
{
    QStringList all { QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-nostdin") };
    all += args;
    return runTool(QStringLiteral("ffmpeg"), all, timeoutMs, nullptr, error);
}

QString runFfprobe(const QStringList &args, int timeoutMs)
{
    QByteArray out;
    if (!runTool(QStringLiteral("ffprobe"), args, timeoutMs, &out, nullptr))
        return QString();
    return QString::fromUtf8(out);
}

} // namespace VelRecTest
