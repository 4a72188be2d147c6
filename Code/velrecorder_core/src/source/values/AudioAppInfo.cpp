/*
 * Fills the identity fields silently in one call and announces only changes of the selection.
 */
#include "values/AudioAppInfo.h"

void AudioAppInfo::setIsSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    // Stored first, so a slot reading isSelected() gets the new value.
    emit isSelectedChanged();
}

void AudioAppInfo::setValues(const QString &sessionId, const QString &displayName, const QString &processName,
                             uint processId, const QString &iconPath)
{
    m_sessionId = sessionId;
    m_displayName = displayName;
    m_processName = processName;
    m_processId = processId;
    m_iconPath = iconPath;
}
