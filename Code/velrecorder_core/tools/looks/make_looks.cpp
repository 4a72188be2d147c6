// Build tool that draws the built-in looks from committed sources:
//   make_looks wallpaper ...   one wallpaper from the wallpaper table
//   make_looks cursors ...     every cursor set from the cursor table and its SVG drawings
#include "LookCommands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const QString command = arguments.size() > 1 ? arguments.takeAt(1) : QString();
    if (command == QLatin1String("wallpaper"))
        return runWallpaperCommand(arguments);
    if (command == QLatin1String("cursors"))
        return runCursorCommand(arguments);
    std::fprintf(stderr, "usage: make_looks wallpaper|cursors [options]\n");
    return 2;
}
