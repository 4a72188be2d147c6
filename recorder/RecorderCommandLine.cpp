#include "RecorderCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

RecorderCommandLine RecorderCommandLine::parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvane Recorder"));
    parser.addHelpOption();
    const QCommandLineOption debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                                         QStringLiteral("Enable debug mode"));
    // The core reads this switch from the raw arguments itself; it is declared so the parser accepts it.
    const QCommandLineOption noExcludeOption(QStringLiteral("no-exclude-from-capture"),
                                             QStringLiteral("Disable exclude-from-capture so windows appear in screen recordings"));
    parser.addOption(debugOption);
    parser.addOption(noExcludeOption);
    parser.process(app);

    RecorderCommandLine result;
    result.debug = parser.isSet(debugOption);
    return result;
}
