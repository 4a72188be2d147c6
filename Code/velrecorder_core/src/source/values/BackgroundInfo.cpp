/*
 * Keeps one image row and announces its changes; setting the path may also fill in the id.
 */
#include "BackgroundInfo.h"

#include "values/Md5Hex.h"
#include "values/PropertyAssign.h"

BackgroundInfo::BackgroundInfo() = default;

void BackgroundInfo::setIndex(int index)
{
    if (PropertyAssign::assign(m_index, index))
        emit indexChanged();
}

void BackgroundInfo::setId(const QString &id)
{
    if (PropertyAssign::assign(m_id, id))
        emit idChanged();
}

void BackgroundInfo::setThumbnailUrl(const QString &thumbnailUrl)
{
    if (PropertyAssign::assign(m_thumbnailUrl, thumbnailUrl))
        emit thumbnailUrlChanged();
}

void BackgroundInfo::setIsSelected(bool isSelected)
{
    if (PropertyAssign::assign(m_isSelected, isSelected))
        emit isSelectedChanged();
}

// The first image path a row gets also gives it its id, unless someone set one already.
void BackgroundInfo::setImagePath(const QString &imagePath)
{
    if (m_imagePath == imagePath)
        return;
    m_imagePath = imagePath;
    // A later path keeps the first id, and an empty path creates none.
    if (m_id.isEmpty() && !imagePath.isEmpty()) {
        // Both fields are stored before either signal, so an idChanged handler already reads the
        // new path and an imagePathChanged handler the new id.
        m_id = md5Hex(imagePath);
        emit idChanged();
    }
    emit imagePathChanged();
}
