/*
 * Offers background images as a gallery, filled from the built-in pictures or one item at a time,
 * and reports which one is selected. The selected flag is stored in each BackgroundInfo, so
 * queries scan the rows instead of reading a cached index. Every flag change passes through
 * setRowSelected, which pairs the write with a row update. Items carry both an id, used for
 * uniqueness and selection, and an index number, used for removal.
 */
#include "devices/BackgroundListModel.h"

#include "common/BuiltinBackgrounds.h"
#include "devices/SelectionWalk.h"

BackgroundListModel::BackgroundListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

BackgroundListModel::~BackgroundListModel()
{
    // Frees the items explicitly, as the model is not their parent.
    qDeleteAll(items());
}

BackgroundInfo *BackgroundListModel::backgroundAt(int row) const
{
    return static_cast<BackgroundInfo *>(itemAt(row));
}

QVariant BackgroundListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const BackgroundInfo *background = backgroundAt(index.row());
    switch (role) {
    case BackgroundIndexRole:
        return background->index();
    case BackgroundIdRole:
        return background->id();
    case BackgroundImagePathRole:
        return background->imagePath();
    case BackgroundThumbnailUrlRole:
        return background->thumbnailUrl();
    case BackgroundSelectedRole:
        return background->isSelected();
    default:
        return {};
    }
}

QHash<int, QByteArray> BackgroundListModel::roleNames() const
{
    return {
        {BackgroundIndexRole, "backgroundIndex"},
        {BackgroundIdRole, "backgroundId"},
        {BackgroundImagePathRole, "backgroundImagePath"},
        {BackgroundThumbnailUrlRole, "backgroundThumbnailUrl"},
        {BackgroundSelectedRole, "backgroundSelected"},
    };
}

bool BackgroundListModel::addBackground(BackgroundInfo *background)
{
    if (!background)
        return false;
    // Taken once, before the search, and compared with the id of held items.
    const QString id = background->id();
    return appendItem(
        background, [&id](const QObject *held) { return static_cast<const BackgroundInfo *>(held)->id() == id; },
        false);
}

int BackgroundListModel::addBuiltinBackgrounds()
{
    const QStringList names = BuiltinBackgrounds::fileNames();
    int added = 0;
    for (int i = 0; i < names.size(); ++i) {
        auto *background = new BackgroundInfo;
        // This is the position among the names, not the row: if the first picture is refused, the
        // next one still gets 1.
        background->setIndex(i);
        background->setImagePath(BuiltinBackgrounds::urlForFileName(names[i])); // also gives the id
        background->setThumbnailUrl(background->imagePath());
        if (addBackground(background))
            ++added;
        else
            delete background;
    }
    return added;
}

bool BackgroundListModel::removeBackground(int backgroundIndex)
{
    // Matches the item's own index number, which can differ from its row: after number 0 is
    // removed, number 1 sits in row 0 and is still removed by 1.
    return removeFirst([backgroundIndex](const QObject *held) {
               return static_cast<const BackgroundInfo *>(held)->index() == backgroundIndex;
           })
           >= 0;
}

void BackgroundListModel::clear()
{
    clearItems();
}

QString BackgroundListModel::getFirstBackgroundImagePath() const
{
    // An empty list gives null here, which becomes an empty string below.
    const BackgroundInfo *first = backgroundAt(0);
    return first ? first->imagePath() : QString();
}

QString BackgroundListModel::getFirstBackgroundId() const
{
    const BackgroundInfo *first = backgroundAt(0);
    return first ? first->id() : QString();
}

QString BackgroundListModel::getBackgroundImagePathById(QString id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (backgroundAt(row)->id() == id)
            return backgroundAt(row)->imagePath();
    }
    // An unknown id gives an empty path, not the first entry's path.
    return {};
}

void BackgroundListModel::setRowSelected(int row, bool selected)
{
    // The row must exist, as the item is used without a null check; callers pass rows below
    // rowCount. The flag is set before dataChanged so that views read the new value.
    backgroundAt(row)->setIsSelected(selected);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {BackgroundSelectedRole});
}

bool BackgroundListModel::setSelectedById(QString id)
{
    const int match = selectionWalk(
        rowCount(), [&](int row) { return backgroundAt(row)->id() == id; },
        [&](int row) { return backgroundAt(row)->isSelected(); },
        [&](int row, bool selected) { setRowSelected(row, selected); });
    // Sent on every call, also when the same entry is selected again; an empty id means no match.
    emit selectionChanged(match >= 0 ? id : QString());
    return match >= 0;
}

QString BackgroundListModel::getSelectedBackgroundId() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (backgroundAt(row)->isSelected())
            return backgroundAt(row)->id();
    }
    return {};
}

void BackgroundListModel::clearSelection()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (backgroundAt(row)->isSelected())
            setRowSelected(row, false);
    }
    // Sent once after all rows are done, even if nothing had been selected.
    emit selectionChanged(QString());
}
