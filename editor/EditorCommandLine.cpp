/*
 * Turns the program's arguments into an EditorCommandLine value. parse() lets QCommandLineParser
 * read them, then passes the --project value and the positional arguments through
 * pickProjectPath(), and the winner through resolveAgainst(). An empty project path comes out when
 * nothing fitted, and the caller has to test for it.
 */
#include "EditorCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include "RecordServiceAddress.h"

EditorCommandLine EditorCommandLine::parse(const QCoreApplication &app, const QString &launchFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvane Editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption projectOption({QStringLiteral("p"), QStringLiteral("project")},
                                           QStringLiteral("Project file path to open"), QStringLiteral("path"));
    const QCommandLineOption serverOption({QStringLiteral("s"), QStringLiteral("server")},
                                          QStringLiteral("Record service server URL"), QStringLiteral("url"));
    const QCommandLineOption debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                                         QStringLiteral("Enable debug mode"));
    const QCommandLineOption noExcludeOption(QStringLiteral("no-exclude-from-capture"),
                                             QStringLiteral("Disable exclude-from-capture so windows appear in screen recordings"));
    parser.addOption(projectOption);
    parser.addOption(serverOption);
    parser.addOption(debugOption);
    parser.addOption(noExcludeOption);
    parser.process(app);

    EditorCommandLine result;
    result.debug = parser.isSet(debugOption);
    if (result.debug)
        qDebug() << "Debug mode enabled";
    // Trimming comes before the choice, so a --project value of blanks counts as not given and a
    // positional path can still win.
    result.projectPath = resolveAgainst(
        pickProjectPath(parser.value(projectOption).trimmed(), parser.positionalArguments()), launchFolder);
    result.serverUrl = parser.value(serverOption);
    // An empty --server value is treated like a missing one.
    if (result.serverUrl.isEmpty())
        result.serverUrl = RecordServiceAddress::url();
    return result;
}

QString EditorCommandLine::pickProjectPath(const QString &projectOption, const QStringList &positional)
{
    if (!projectOption.isEmpty())
        return projectOption;
    for (const QString &argument : positional) {
        // Only the ending is looked at here; whether the file exists is left to the caller.
        if (argument.endsWith(QLatin1String(".kwtp"), Qt::CaseInsensitive)) {
            qDebug() << "Found .kwtp file in arguments:" << argument;
            return argument;
        }
    }
    return {};
}

QString EditorCommandLine::resolveAgainst(const QString &path, const QString &launchFolder)
{
    // An empty path must stay empty: resolved, it would become the launch folder itself and no
    // longer read as "no project".
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // For example "a/b.kwtp" with launch folder "/home/u" gives "/home/u/a/b.kwtp".
    return QDir(launchFolder).absoluteFilePath(path);
}
