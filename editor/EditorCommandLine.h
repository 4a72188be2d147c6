#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// What the editor takes from its command line.
struct EditorCommandLine
{
    // Trimmed when given with --project, as given when positional; a relative path is made
    // absolute against the folder the program was started from.
    QString projectPath;
    QString serverUrl;    // the recorder's remote-objects service
    bool debug = false;

    // Parses the program's arguments with the standard help and version options. Help and
    // version end the process with 0, a parse error with 1 (the parser's own handling).
    static EditorCommandLine parse(const QCoreApplication &app, const QString &launchFolder);

    // The project path from --project, else the first positional argument ending in ".kwtp"
    // (case ignored); empty when there is none.
    static QString pickProjectPath(const QString &projectOption, const QStringList &positional);
    // A relative path resolved against `launchFolder`; absolute and empty paths unchanged.
    static QString resolveAgainst(const QString &path, const QString &launchFolder);
};
