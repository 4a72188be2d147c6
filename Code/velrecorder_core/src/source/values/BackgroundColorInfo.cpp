/*
 * Stores a colour entry, signalling changes through its setters, and derives ids from colour and
 * type on request.
 */
#include "BackgroundColorInfo.h"

#include "values/Md5Hex.h"
#include "values/PropertyAssign.h"

BackgroundColorInfo::BackgroundColorInfo() = default;

void BackgroundColorInfo::setId(const QString &id)
{
    if (PropertyAssign::assign(m_id, id))
        emit idChanged();
}

void BackgroundColorInfo::setColor(const QString &color)
{
    if (PropertyAssign::assign(m_color, color))
        emit colorChanged();
}

void BackgroundColorInfo::setIsSelected(bool isSelected)
{
    if (PropertyAssign::assign(m_isSelected, isSelected))
        emit isSelectedChanged();
}

void BackgroundColorInfo::setType(int type)
{
    if (PropertyAssign::assign(m_type, type))
        emit typeChanged();
}

// "#FFFFFF" with type 2 hashes the text "#FFFFFF2". Letter case counts, and the setters do not
// call this, so the caller assigns the id.
QString generateColorId(const QString &color, int type)
{
    return md5Hex(color + QString::number(type));
}
