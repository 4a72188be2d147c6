/*
 * Parses the cursor table into one CursorSpec per row, splitting fields at white space. Parsing is
 * all or nothing: the first bad row sets the error text and gives an empty list. Whether the layer
 * files exist and their placeholders have values is left to the renderer.
 */
#include "CursorSpec.h"

#include <QRegularExpression>

QList<CursorSpec> CursorSpec::fromTable(const QString &tableText, QString *error)
{
    QList<CursorSpec> out;
    int lineNumber = 0;
    for (QString line : tableText.split(QLatin1Char('\n'))) {
        ++lineNumber;
        // Trimming also removes the carriage return of files with Windows line ends.
        line = line.trimmed();
        // Values hold colours written #RRGGBB, so only a '#' that starts a line opens a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() < 3) {
            *error = QStringLiteral("line %1: expected 'folder shape layer+layer name=value...'").arg(lineNumber);
            return {};
        }
        CursorSpec spec;
        spec.folder = f[0];
        spec.shape = f[1];
        spec.layers = f[2].split(QLatin1Char('+'));
        for (const QString &pair : f.mid(3)) {
            const int eq = pair.indexOf(QLatin1Char('='));
            // Splits at the first '=', so a value may contain more of them or be empty, but a name
            // may not be empty. A repeated name keeps its last value.
            if (eq <= 0) {
                *error = QStringLiteral("line %1: expected name=value, got %2").arg(lineNumber).arg(pair);
                return {};
            }
            spec.values.insert(pair.left(eq), pair.mid(eq + 1));
        }
        bool ok = true;
        // The shadow is an ordinary name=value pair that is also read as a number; it stays in
        // `values`. Without it the default "0" means no shadow.
        spec.shadow = spec.values.value(QStringLiteral("shadow"), QStringLiteral("0")).toDouble(&ok);
        // Both names become parts of an output path. Without slashes and dots, each stays a single
        // path component.
        static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_-]+$"));
        if (!ok || !safeName.match(spec.folder).hasMatch() || !safeName.match(spec.shape).hasMatch()) {
            *error = QStringLiteral("line %1: bad folder, shape or shadow").arg(lineNumber);
            return {};
        }
        out.append(spec);
    }
    return out;
}
