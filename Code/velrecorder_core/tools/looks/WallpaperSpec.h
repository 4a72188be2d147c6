#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One row of the wallpaper table: what one built-in wallpaper is made of.
struct WallpaperSpec
{
    int number = 0;
    QString style;        // aurora, waves, hills, orbs, ribbons
    quint64 seed = 0;
    double angle = 0.0;   // direction of the base gradient, degrees, 0 = left to right
    QList<QColor> base;   // 2 or 3 colours of the base gradient
    QList<QColor> accents; // colours of the shapes over it

    // Reads row `number` from the table text; an error text names what is wrong.
    static bool fromTable(const QString &tableText, int number, WallpaperSpec *spec, QString *error);
    // The numbers of all rows, in table order.
    static QList<int> numbers(const QString &tableText, QString *error);
};
