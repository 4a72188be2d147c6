#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One row of the cursor table: one image of one cursor set.
struct CursorSpec
{
    QString folder;              // the set, "000" to "015"
    QString shape;               // file name without ".png", e.g. "Arrow"
    QStringList layers;          // SVG files drawn over each other, sharing origin and unit
    QHash<QString, QString> values; // {{name}} in the SVG text is replaced by values[name]
    double shadow = 0.0;         // opacity of the soft shadow under the shape, 0 = none

    // Every row of the table; an error text names the first bad row.
    static QList<CursorSpec> fromTable(const QString &tableText, QString *error);
};
