#pragma once

#include <QStringList>

// The two commands of make_looks; each takes its own arguments (the command name first, as
// QCommandLineParser expects a program name there) and returns the exit code.
int runWallpaperCommand(const QStringList &arguments);
int runCursorCommand(const QStringList &arguments);
