/*
 * Holds one application row and signals a change when PropertyAssign::assign reports one.
 */
#include "values/ProcessInfo.h"

#include "values/PropertyAssign.h"

ProcessInfo::ProcessInfo() = default;

void ProcessInfo::setProcessName(const QString &processName)
{
    if (PropertyAssign::assign(m_processName, processName))
        emit processNameChanged();
}

void ProcessInfo::setIconHwnd(qint64 iconHwnd)
{
    if (PropertyAssign::assign(m_iconHwnd, iconHwnd))
        emit iconHwndChanged();
}

void ProcessInfo::setIsSelected(bool isSelected)
{
    if (PropertyAssign::assign(m_isSelected, isSelected))
        emit isSelectedChanged();
}

// The caller supplies the full count, not a difference: going from 2 to 3 windows means passing 3.
void ProcessInfo::setWindowCount(int windowCount)
{
    if (PropertyAssign::assign(m_windowCount, windowCount))
        emit windowCountChanged();
}
