#pragma once

// The fonts the programs register at start-up (the icon font and the component library's Inter
// faces), so texts and glyphs in test screens look as the user sees them.
#include <QFontDatabase>
#include <QLatin1String>
#include <QString>

namespace VelRecTest {

inline void registerProgramFonts(const QString &iconFont)
{
    QFontDatabase::addApplicationFont(iconFont);
    for (const char *face : {"Bold", "Medium", "SemiBold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/VelRecorderUtilsUI/fonts/Inter-%1.ttf").arg(QLatin1String(face)));
}

} // namespace VelRecTest
