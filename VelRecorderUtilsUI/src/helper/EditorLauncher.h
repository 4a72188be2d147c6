#pragma once

#include <QString>
#include <QStringList>

// Starts the editor program for a project and tells whether an editor has a project open. Both
// go through the framework's normalised project path, so the editor started here and a later
// probe name one lock whatever spelling the callers hold.
class EditorLauncher
{
public:
    static constexpr int kProbeWaitMs = 500;

    // The editor beside the running program.
    static QString editorProgram();
    // "--project", the normalised path, "--server", the URL, and "--debug" when asked.
    static QStringList arguments(const QString &projectPath, const QString &serverUrl, bool debug);

    // Starts `program` detached with the arguments above; the debug switch is the settings
    // object's. False (with a warning) when the program is missing or does not start. The
    // started process's id goes to `pid` when given.
    static bool launch(const QString &program, const QString &projectPath, const QString &serverUrl,
                       qint64 *pid = nullptr);
    // True when an editor holding the project's lock answers within kProbeWaitMs.
    static bool isProjectEditing(const QString &projectPath);
};
