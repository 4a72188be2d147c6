#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// What the editor takes from its command line.
struct EditorCommandLine
{
    QString projectPath;  // trimmed when given with --project, as given when positional
    QString serverUrl;    // the recorder's remote-objects service
    bool debug = false;

    // Parses the program's arguments with the standard help and version options. Help and
    // version end the process with 0, a parse error with 1 (the parser's own handling).
    static EditorCommandLine parse(const QCoreApplication &app);

    // The project path from --project, else the first positional argument ending in ".kwtp"
    // (case ignored); empty when there is none.
    static QString pickProjectPath(const QString &projectOption, const QStringList &positional);
};
