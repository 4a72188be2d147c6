#pragma once

#include "velrecorder_core_global.h"
#include "project/BackgroundSettings.h"

#include <QString>
#include <QStringList>

class BackgroundColorListModel;
class BackgroundListModel;
class CursorListModel;
class ClickEffectListModel;

// The editor's look galleries filled from the built-in resources with the project's choice
// selected, and the background records that a choice in them writes.
namespace LookCatalogues {

// The preset background colours, in gallery order.
VELRECORDER_CORE_EXPORT const QStringList &presetColors();
// The built-in cursor sets: the folder names under the cursor resource folder, sorted.
VELRECORDER_CORE_EXPORT QStringList cursorGroupIds();
// The "qrc:" URL of a cursor set's gallery picture.
VELRECORDER_CORE_EXPORT QString cursorThumbnailUrl(const QString &styleId);

VELRECORDER_CORE_EXPORT void fillBackgrounds(BackgroundListModel &list, const BackgroundSettings &background);
VELRECORDER_CORE_EXPORT void fillColors(BackgroundColorListModel &list, const BackgroundSettings &background);
VELRECORDER_CORE_EXPORT void fillCursors(CursorListModel &list, const QString &cursorStyleId);
// Adds None, Circle and Ripple and selects `selectedType`.
VELRECORDER_CORE_EXPORT void fillClickEffects(ClickEffectListModel &list, int selectedType);

VELRECORDER_CORE_EXPORT BackgroundSettings wallpaperRecord(const QString &id, const QString &imagePath);
VELRECORDER_CORE_EXPORT BackgroundSettings colorRecord(const QString &id, const QString &color, int colorType);
VELRECORDER_CORE_EXPORT BackgroundSettings customImageRecord(const QString &path);

} // namespace LookCatalogues
