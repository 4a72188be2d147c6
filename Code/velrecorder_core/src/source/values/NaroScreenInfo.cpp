/*
 * Stores a screen's description field by field and signals each change on its own.
 */
#include "NaroScreenInfo.h"

#include "values/PropertyAssign.h"

NaroScreenInfo::NaroScreenInfo() = default;

void NaroScreenInfo::setIndex(int index)
{
    if (PropertyAssign::assign(m_index, index))
        emit indexChanged();
}

void NaroScreenInfo::setName(const QString &name)
{
    if (PropertyAssign::assign(m_name, name))
        emit nameChanged();
}

void NaroScreenInfo::setManufacturer(const QString &manufacturer)
{
    if (PropertyAssign::assign(m_manufacturer, manufacturer))
        emit manufacturerChanged();
}

void NaroScreenInfo::setModel(const QString &model)
{
    if (PropertyAssign::assign(m_model, model))
        emit modelChanged();
}

// Qt's enum, kept apart from the size: a new orientation does not swap width and height.
void NaroScreenInfo::setOrientation(Qt::ScreenOrientation orientation)
{
    if (PropertyAssign::assign(m_orientation, orientation))
        emit orientationChanged();
}

// A resize from 1920x1080 to 2560x1440 takes two calls, so a widthChanged handler can read 2560
// beside the old 1080.
void NaroScreenInfo::setWidth(int width)
{
    if (PropertyAssign::assign(m_width, width))
        emit widthChanged();
}

void NaroScreenInfo::setHeight(int height)
{
    if (PropertyAssign::assign(m_height, height))
        emit heightChanged();
}

void NaroScreenInfo::setRefreshRate(double refreshRate)
{
    if (PropertyAssign::assign(m_refreshRate, refreshRate))
        emit refreshRateChanged();
}
