// make_looks wallpaper: draws one built-in wallpaper from the committed table.
//   make_looks wallpaper --table FILE --number N --output FILE.jpg [--size WxH] [--quality Q]
//   make_looks wallpaper --table FILE --list         (prints the row numbers)
#include "LookCommands.h"
#include "WallpaperPainter.h"
#include "WallpaperSpec.h"

#include <QCommandLineParser>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

// Either lists the table's row numbers or draws one row to a JPEG. The work runs in order: read
// the table, pick and check the row, check the size, paint, write. Each failure prints a message
// and returns 1, and no output file is opened until the picture is finished.
int runWallpaperCommand(const QStringList &arguments)
{
    QCommandLineParser cli;
    cli.addOptions({{QStringLiteral("table"), QStringLiteral("wallpaper table"), QStringLiteral("file")},
                    {QStringLiteral("number"), QStringLiteral("row to draw"), QStringLiteral("n")},
                    {QStringLiteral("output"), QStringLiteral("JPEG to write"), QStringLiteral("file")},
                    {QStringLiteral("size"), QStringLiteral("picture size"), QStringLiteral("WxH"), QStringLiteral("2560x1440")},
                    {QStringLiteral("quality"), QStringLiteral("JPEG quality"), QStringLiteral("q"), QStringLiteral("90")},
                    {QStringLiteral("list"), QStringLiteral("print the row numbers")}});
    // On an unknown option this ends the program itself and doesn't return.
    cli.process(arguments);

    QFile table(cli.value(QStringLiteral("table")));
    if (!table.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_looks wallpaper: cannot read the table %s\n", qPrintable(table.fileName()));
        return 1;
    }
    const QString text = QString::fromUtf8(table.readAll());
    QString error;
    // Listing comes first and returns, so --number and --output aren't needed with it.
    if (cli.isSet(QStringLiteral("list"))) {
        const QList<int> numbers = WallpaperSpec::numbers(text, &error);
        if (numbers.isEmpty()) {
            std::fprintf(stderr, "make_looks wallpaper: %s\n", qPrintable(error));
            return 1;
        }
        QTextStream out(stdout);
        for (int n : numbers)
            out << n << '\n';
        return 0;
    }

    WallpaperSpec spec;
    if (!WallpaperSpec::fromTable(text, cli.value(QStringLiteral("number")).toInt(), &spec, &error)) {
        std::fprintf(stderr, "make_looks wallpaper: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList wh = cli.value(QStringLiteral("size")).split(QLatin1Char('x'));
    // value() gives an empty string for a missing part, which toInt() turns into 0. A size of
    // "2560" thus becomes 2560 by 0 and is refused below, as are words and negative numbers.
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (size.isEmpty()) {
        std::fprintf(stderr, "make_looks wallpaper: bad size\n");
        return 1;
    }
    const QImage picture = WallpaperPainter(spec).paint(size);

    // The data goes to a temporary file that takes the target's place only on commit(), so a
    // failed run keeps the earlier picture.
    QSaveFile file(cli.value(QStringLiteral("output")));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "make_looks wallpaper: cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    // The format is given outright, so the output is a JPEG whatever the file's extension says.
    QImageWriter writer(&file, "jpg");
    writer.setQuality(cli.value(QStringLiteral("quality")).toInt());
    // Spends more time on encoding for a smaller file; the picture is the same.
    writer.setOptimizedWrite(true);
    // The order matters: commit() runs only after a complete write. Otherwise the temporary file
    // is dropped when `file` is destroyed.
    if (!writer.write(picture) || !file.commit()) {
        std::fprintf(stderr, "make_looks wallpaper: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
