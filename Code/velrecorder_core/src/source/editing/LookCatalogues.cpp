/*
 * Translates between a project's stored look and the editor's galleries, in both directions. The
 * fill functions turn stored settings into list entries and mark the stored one, and the record
 * functions turn a pick back into a complete BackgroundSettings. None of the fill functions clears
 * its list first, so each expects a fresh one. Apart from the constants nothing is kept between
 * calls.
 */
#include "editing/LookCatalogues.h"

#include "devices/BackgroundColorListModel.h"
#include "devices/BackgroundListModel.h"
#include "devices/ClickEffectListModel.h"
#include "devices/CursorListModel.h"

#include <QDebug>
#include <QDir>

namespace LookCatalogues {

namespace {

// The file-system spelling of the folder, for QDir. cursorThumbnailUrl spells out the same folder
// with "qrc:" for QML, so moving the resources means changing both.
const char kCursorFolder[] = ":/velrecorder_core/src/resources/mouse";
const QString kNeutralColor = QStringLiteral("#1E1E1E");
// These two numbers are compared with the colorType stored in a project, so changing them would
// make existing projects select the wrong swatch.
constexpr int kCustomColor = 1;
constexpr int kPresetColor = 2;

// Sets the five fields together so that nothing of the previous choice lingers: a colour record
// gets an empty image path, and a custom image gets an empty built-in id.
BackgroundSettings record(int type, const QString &id, const QString &imagePath, const QString &color,
                          int colorType)
{
    BackgroundSettings background;
    background.type = type;
    background.builtInImageId = id;
    background.backgroundImagePath = imagePath;
    background.backgroundColor = color;
    background.colorType = colorType;
    return background;
}

// The id is built from colour and type together because one colour can appear twice: with no
// custom colour set, #000000 is both the custom swatch and the first preset.
BackgroundColorInfo *colorEntry(const QString &color, int type, bool selected)
{
    auto *entry = new BackgroundColorInfo;
    entry->setId(generateColorId(color, type));
    entry->setColor(color);
    entry->setType(type);
    entry->setIsSelected(selected);
    return entry;
}

} // namespace

const QStringList &presetColors()
{
    // fillColors compares these strings with the stored colour exactly, case included: a stored
    // "#ffa700" would not select "#FFA700". Editing an entry also leaves projects that use the old
    // value without a selected preset.
    static const QStringList colors = {
        QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("#0655D6"), QStringLiteral("#A400C7"),
        QStringLiteral("#9456FF"), QStringLiteral("#FF6B52"), QStringLiteral("#FFA700"), QStringLiteral("#FFE83A"),
        QStringLiteral("#70CEF6"), QStringLiteral("#61EEB5"), QStringLiteral("#C7F269"), QStringLiteral("#FFF9B4"),
        QStringLiteral("#F7AFF1"),
    };
    return colors;
}

QStringList cursorGroupIds()
{
    return QDir(QString::fromLatin1(kCursorFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString cursorThumbnailUrl(const QString &styleId)
{
    return QStringLiteral("qrc:/velrecorder_core/src/resources/mouse/%1/").arg(styleId)
           + QStringLiteral("Thumbnail.png");
}

void fillBackgrounds(BackgroundListModel &list, const BackgroundSettings &background)
{
    const QString selectedId =
        background.type == BackgroundSettings::BuiltInImage ? background.builtInImageId : QString();
    const int count = list.addBuiltinBackgrounds();
    // Before anyone listens: the project's own wallpaper, marked as the gallery shows it.
    if (!selectedId.isEmpty())
        list.setSelectedById(selectedId);
    qDebug() << "[EditMeta] 背景列表:" << count << "张 选中:" << selectedId;
}

void fillColors(BackgroundColorListModel &list, const BackgroundSettings &background)
{
    const bool isColor = background.type == BackgroundSettings::Color;
    const QString projectColor = isColor ? background.backgroundColor : QString();
    // For a wallpaper or image background this yields the custom type with an empty colour, a pair
    // that selects no swatch at all.
    const int colorType = isColor ? background.colorType : kCustomColor;

    // Type 1 with "#123456" puts that colour in the first swatch, selected. Type 2 with "#FFA700"
    // leaves the first swatch black and unselected, and the loop marks the preset.
    const bool custom = colorType == kCustomColor && !projectColor.isEmpty();
    list.addColor(colorEntry(custom ? projectColor : QStringLiteral("#000000"), kCustomColor, custom));
    for (const QString &preset : presetColors())
        list.addColor(colorEntry(preset, kPresetColor, colorType == kPresetColor && projectColor == preset));
    qDebug() << "[EditMeta] 颜色列表:" << list.rowCount() << "种 类型:" << colorType;
}

void fillCursors(CursorListModel &list, const QString &cursorStyleId)
{
    const QStringList groups = cursorGroupIds();
    for (const QString &id : groups) {
        auto *entry = new CursorInfo;
        entry->setId(id);
        entry->setThumbnailUrl(cursorThumbnailUrl(id));
        entry->setIsSelected(id == cursorStyleId);
        // addCursor's outcome is read from the row count. If it did not grow, the list has not
        // taken the entry, which is still ours to delete.
        const int before = list.rowCount();
        list.addCursor(entry);
        if (list.rowCount() == before)
            delete entry;
    }
    qDebug() << "[EditMeta] 光标组:" << groups.size() << "组 选中:" << cursorStyleId;
}

void fillClickEffects(ClickEffectListModel &list, int selectedType)
{
    list.addEffect(ClickEffectListModel::None);
    list.addEffect(ClickEffectListModel::Circle);
    list.addEffect(ClickEffectListModel::Ripple);
    list.setSelectedByType(ClickEffectListModel::ClickEffectType(selectedType));
    qDebug() << "[EditMeta] 点击特效列表: 3 种 选中:" << selectedType;
}

BackgroundSettings wallpaperRecord(const QString &id, const QString &imagePath)
{
    return record(BackgroundSettings::BuiltInImage, id, imagePath, kNeutralColor, kCustomColor);
}

BackgroundSettings colorRecord(const QString &id, const QString &color, int colorType)
{
    return record(BackgroundSettings::Color, id, QString(), color, colorType);
}

BackgroundSettings customImageRecord(const QString &path)
{
    return record(BackgroundSettings::CustomImage, QString(), path, kNeutralColor, kCustomColor);
}

} // namespace LookCatalogues
