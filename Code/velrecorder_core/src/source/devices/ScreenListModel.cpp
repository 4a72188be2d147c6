/*
 * Offers screen descriptions to QML as rows with named roles, on top of the storage in
 * ObjectListModel. The screen's own index, not its row, is the key for adding and removing.
 */
#include "devices/ScreenListModel.h"

#include "values/NaroScreenInfo.h"

ScreenListModel::ScreenListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

ScreenListModel::~ScreenListModel()
{
    // addScreen does not make the model the parent of its screens, so QObject's child cleanup
    // would not free them; this call does.
    clear();
}

QVariant ScreenListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const auto *screen = static_cast<const NaroScreenInfo *>(itemAt(index.row()));
    switch (role) {
    case ScreenIndexRole: return screen->index();
    case ScreenNameRole: return screen->name();
    case ScreenWidthRole: return screen->width();
    case ScreenHeightRole: return screen->height();
    case ScreenManufacturerRole: return screen->manufacturer();
    case ScreenModelRole: return screen->model();
    case ScreenOrientationRole: return int(screen->orientation());
    default: return {};
    }
}

QHash<int, QByteArray> ScreenListModel::roleNames() const
{
    return {{ScreenIndexRole, "screenIndex"},
            {ScreenNameRole, "screenName"},
            {ScreenWidthRole, "screenWidth"},
            {ScreenHeightRole, "screenHeight"},
            {ScreenManufacturerRole, "screenManufacturer"},
            {ScreenModelRole, "screenModel"},
            {ScreenOrientationRole, "screenOrientation"}};
}

bool ScreenListModel::addScreen(NaroScreenInfo *screen)
{
    // The callback reads the new screen's index, which is fine for null because appendItem refuses
    // null before it calls back.
    return appendItem(screen, [screen](const QObject *held) {
        return static_cast<const NaroScreenInfo *>(held)->index() == screen->index();
    }, false);
}

bool ScreenListModel::removeScreen(int screenIndex)
{
    return removeFirst([screenIndex](const QObject *held) {
        return static_cast<const NaroScreenInfo *>(held)->index() == screenIndex;
    }) >= 0;
}

void ScreenListModel::clear()
{
    clearItems();
}
