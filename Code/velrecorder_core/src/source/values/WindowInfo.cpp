/*
 * Passes each written value to a member and tells listeners about it through that property's
 * signal. Scalars and strings go through PropertyAssign::assign, so writing the stored value again
 * stays silent. The two image setters skip that test and announce every write.
 */
#include "WindowInfo.h"

#include "values/PropertyAssign.h"

WindowInfo::WindowInfo() = default;

// The signal goes out after the member is stored, so a slot that reads title() back gets the new
// text.
void WindowInfo::setTitle(const QString &title)
{
    if (PropertyAssign::assign(m_title, title))
        emit titleChanged();
}

void WindowInfo::setHwnd(qlonglong hwnd)
{
    if (PropertyAssign::assign(m_hwnd, hwnd))
        emit hwndChanged();
}

void WindowInfo::setX(int x)
{
    if (PropertyAssign::assign(m_x, x))
        emit xChanged();
}

void WindowInfo::setY(int y)
{
    if (PropertyAssign::assign(m_y, y))
        emit yChanged();
}

void WindowInfo::setGlobalX(int globalX)
{
    if (PropertyAssign::assign(m_globalX, globalX))
        emit globalXChanged();
}

void WindowInfo::setGlobalY(int globalY)
{
    if (PropertyAssign::assign(m_globalY, globalY))
        emit globalYChanged();
}

void WindowInfo::setWidth(int width)
{
    if (PropertyAssign::assign(m_width, width))
        emit widthChanged();
}

void WindowInfo::setHeight(int height)
{
    if (PropertyAssign::assign(m_height, height))
        emit heightChanged();
}

void WindowInfo::setProcessName(const QString &processName)
{
    if (PropertyAssign::assign(m_processName, processName))
        emit processNameChanged();
}

void WindowInfo::setClassName(const QString &className)
{
    if (PropertyAssign::assign(m_className, className))
        emit classNameChanged();
}

// The index starts at -1, so writing -1 to a fresh object emits nothing.
void WindowInfo::setScreenIndex(int screenIndex)
{
    if (PropertyAssign::assign(m_screenIndex, screenIndex))
        emit screenIndexChanged();
}

// Images are not compared: a fresh snapshot usually differs, and comparing pixels costs more
// than the repaint the signal triggers.
void WindowInfo::setThumbnail(const QImage &thumbnail)
{
    m_thumbnail = thumbnail;
    emit thumbnailChanged();
}

// Follows setThumbnail: the same image set twice gives two signals, so callers should write only
// when a repaint is wanted.
void WindowInfo::setIcon(const QImage &icon)
{
    m_icon = icon;
    emit iconChanged();
}
