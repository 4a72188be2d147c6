#include "CursorInfo.h"

#include "values/Md5Hex.h"
#include "values/PropertyAssign.h"

CursorInfo::CursorInfo() = default;

void CursorInfo::setId(const QString &id)
{
    if (PropertyAssign::assign(m_id, id))
        emit idChanged();
}

void CursorInfo::setThumbnailUrl(const QString &thumbnailUrl)
{
    if (PropertyAssign::assign(m_thumbnailUrl, thumbnailUrl))
        emit thumbnailUrlChanged();
}

void CursorInfo::setIsSelected(bool isSelected)
{
    if (PropertyAssign::assign(m_isSelected, isSelected))
        emit isSelectedChanged();
}

// The first image path a row gets also gives it its id, unless someone set one already.
void CursorInfo::setImagePath(const QString &imagePath)
{
    if (m_imagePath == imagePath)
        return;
    m_imagePath = imagePath;
    if (m_id.isEmpty() && !imagePath.isEmpty()) {
        m_id = md5Hex(imagePath);
        emit idChanged();
    }
    emit imagePathChanged();
}
