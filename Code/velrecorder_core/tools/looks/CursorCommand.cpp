// make_looks cursors: draws the built-in cursor sets from the committed SVG drawings and table.
//   make_looks cursors --table FILE --svg-dir DIR --output-dir DIR [--height PX] [--thumbnail PX]
// writes <output-dir>/<set>/<Shape>.png for every row and <set>/Thumbnail.png from each set's Arrow.
#include "CursorRasterizer.h"
#include "LookCommands.h"
#include "CursorSpec.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace {

// QSaveFile writes to a temporary file and puts it in place of the target only on commit(), so a
// failed encode leaves an earlier picture as it was. The target's folder must exist by now.
bool writePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    return writer.write(image.convertToFormat(QImage::Format_ARGB32)) && file.commit();
}

} // namespace

// Works in two passes: the first draws and writes each row's image and keeps the arrows, the
// second makes the thumbnails from them. The first failure ends the run with exit code 1, and
// images written before it stay on disk.
int runCursorCommand(const QStringList &arguments)
{
    QCommandLineParser cli;
    cli.addOptions({{QStringLiteral("table"), QStringLiteral("cursor table"), QStringLiteral("file")},
                    {QStringLiteral("svg-dir"), QStringLiteral("folder of the SVG drawings"), QStringLiteral("dir")},
                    {QStringLiteral("output-dir"), QStringLiteral("folder of the sets"), QStringLiteral("dir")},
                    {QStringLiteral("height"), QStringLiteral("image height"), QStringLiteral("px"), QStringLiteral("576")},
                    {QStringLiteral("thumbnail"), QStringLiteral("thumbnail side"), QStringLiteral("px"), QStringLiteral("96")}});
    // process() ends the program itself on an unknown option, so the code below sees only
    // arguments that parsed.
    cli.process(arguments);

    QFile table(cli.value(QStringLiteral("table")));
    if (!table.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_looks cursors: cannot read the table %s\n", qPrintable(table.fileName()));
        return 1;
    }
    QString error;
    const QList<CursorSpec> specs = CursorSpec::fromTable(QString::fromUtf8(table.readAll()), &error);
    // An empty list stands for two cases: a bad row, which set the error text, and a table holding
    // only comments or blank lines, which did not.
    if (specs.isEmpty()) {
        std::fprintf(stderr, "make_looks cursors: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("empty table") : error));
        return 1;
    }
    const CursorRasterizer rasterizer(cli.value(QStringLiteral("svg-dir")));
    const QDir outDir(cli.value(QStringLiteral("output-dir")));
    const int height = cli.value(QStringLiteral("height")).toInt();
    const int side = cli.value(QStringLiteral("thumbnail")).toInt();
    // Keyed by folder. A second Arrow row for the same folder would replace the first here, as it
    // does on disk.
    QHash<QString, QImage> arrows;
    for (const CursorSpec &spec : specs) {
        const QImage image = rasterizer.render(spec, height, &error);
        if (image.isNull()) {
            std::fprintf(stderr, "make_looks cursors: %s\n", qPrintable(error));
            return 1;
        }
        // mkpath() also succeeds when the folder is already there, so the many rows of one set can
        // each call it.
        if (!outDir.mkpath(spec.folder)
            || !writePng(image, outDir.filePath(spec.folder + QLatin1Char('/') + spec.shape + QStringLiteral(".png")))) {
            std::fprintf(stderr, "make_looks cursors: cannot write %s/%s.png\n", qPrintable(spec.folder), qPrintable(spec.shape));
            return 1;
        }
        if (spec.shape == QLatin1String("Arrow"))
            arrows.insert(spec.folder, image);
    }
    // Rows of a set may come in any order, so a missing Arrow is known only after the whole table
    // is drawn. This runs before the first thumbnail is written.
    for (const CursorSpec &spec : specs) {
        if (!arrows.contains(spec.folder)) {
            std::fprintf(stderr, "make_looks cursors: the set %s has no Arrow\n", qPrintable(spec.folder));
            return 1;
        }
    }
    // The hash has no fixed order, which does no harm as each thumbnail goes to its own folder.
    for (auto it = arrows.cbegin(); it != arrows.cend(); ++it) {
        if (!writePng(CursorRasterizer::thumbnail(it.value(), side), outDir.filePath(it.key() + QStringLiteral("/Thumbnail.png")))) {
            std::fprintf(stderr, "make_looks cursors: cannot write %s/Thumbnail.png\n", qPrintable(it.key()));
            return 1;
        }
    }
    return 0;
}
