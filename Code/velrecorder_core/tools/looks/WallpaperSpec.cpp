/*
 * Reads the wallpaper table, either as a list of its row numbers or as one complete row. Both ways
 * start from rows(), which drops comments and splits fields. numbers() checks only the first field
 * of each row, while fromTable() checks all the fields of the row it was asked for and ignores
 * faults in others. Errors come back as text through a pointer that must not be null.
 */
#include "WallpaperSpec.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// These names must match the branches in WallpaperPainter::paint(). A name added only here would
// be accepted but drawn without shapes.
const QStringList kStyles = {QStringLiteral("aurora"), QStringLiteral("waves"), QStringLiteral("hills"),
                             QStringLiteral("orbs"), QStringLiteral("ribbons")};

// Rows without comments and blank lines, split into fields.
QList<QStringList> rows(const QString &text)
{
    QList<QStringList> out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Colours are written #RRGGBB, so only a '#' that starts a line opens a comment.
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            out.append(line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
    }
    return out;
}

// QColor also accepts names such as "red", so the '#' is checked separately. On failure the
// colours read so far remain in `out`.
bool parseColours(const QStringList &fields, QList<QColor> *out, QString *error)
{
    for (const QString &f : fields) {
        const QColor c(f);
        if (!c.isValid() || !f.startsWith(QLatin1Char('#'))) {
            *error = QStringLiteral("not a colour: %1").arg(f);
            return false;
        }
        out->append(c);
    }
    return true;
}

} // namespace

QList<int> WallpaperSpec::numbers(const QString &tableText, QString *error)
{
    QList<int> out;
    for (const QStringList &r : rows(tableText)) {
        bool ok = false;
        const int n = r.value(0).toInt(&ok);
        // Refuses 0, negative numbers, text and repeats. A single bad row empties the whole
        // result.
        if (!ok || n <= 0 || out.contains(n)) {
            *error = QStringLiteral("bad or repeated row number: %1").arg(r.value(0));
            return {};
        }
        out.append(n);
    }
    return out;
}

bool WallpaperSpec::fromTable(const QString &tableText, int number, WallpaperSpec *spec, QString *error)
{
    // The first row with the number wins, and the rows after it aren't looked at.
    for (const QStringList &r : rows(tableText)) {
        if (r.value(0).toInt() != number)
            continue;
        // number style seed angle base... | accents...
        const int bar = r.indexOf(QStringLiteral("|"));
        // The bar counts only as a field of its own, with white space on both sides; joined to a
        // colour it isn't found.
        if (r.size() < 6 || bar < 0) {
            *error = QStringLiteral("row %1: expected 'number style seed angle colours | accents'").arg(number);
            return false;
        }
        // Filled locally and copied out at the end, so the caller's spec is unchanged on failure.
        WallpaperSpec s;
        s.number = number;
        s.style = r[1];
        bool okSeed = false, okAngle = false;
        s.seed = r[2].toULongLong(&okSeed);
        s.angle = r[3].toDouble(&okAngle);
        if (!kStyles.contains(s.style) || !okSeed || !okAngle) {
            *error = QStringLiteral("row %1: bad style, seed or angle").arg(number);
            return false;
        }
        // In "7 waves 42 30 #102030 #405060 | #ffffff" the bar is field 6, so the base takes two
        // fields from 4 and the accents start at 7. A bar before field 4 has already failed the
        // style, seed or angle check.
        if (!parseColours(r.mid(4, bar - 4), &s.base, error) || !parseColours(r.mid(bar + 1), &s.accents, error))
            return false;
        // The painter divides by the number of base colours less one and takes accents modulo
        // their count, so neither list may fall short.
        if (s.base.size() < 2 || s.base.size() > 3 || s.accents.isEmpty()) {
            *error = QStringLiteral("row %1: 2 or 3 base colours and at least one accent").arg(number);
            return false;
        }
        *spec = s;
        return true;
    }
    *error = QStringLiteral("no row %1").arg(number);
    return false;
}
