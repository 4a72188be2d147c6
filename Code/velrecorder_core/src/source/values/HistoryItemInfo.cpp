/*
 * Stores the fields of a history entry one at a time, each setter sending its own signal when
 * PropertyAssign::assign returns true.
 */
#include "HistoryItemInfo.h"

#include "values/PropertyAssign.h"

HistoryItemInfo::HistoryItemInfo() = default;

void HistoryItemInfo::setProjectName(const QString &projectName)
{
    if (PropertyAssign::assign(m_projectName, projectName))
        emit projectNameChanged();
}

void HistoryItemInfo::setFilePath(const QString &filePath)
{
    if (PropertyAssign::assign(m_filePath, filePath))
        emit filePathChanged();
}

void HistoryItemInfo::setCreatedTime(qlonglong createdTime)
{
    if (PropertyAssign::assign(m_createdTime, createdTime))
        emit createdTimeChanged();
}

// Independent of the created time: neither setter compares the two or moves the other.
void HistoryItemInfo::setModifiedTime(qlonglong modifiedTime)
{
    if (PropertyAssign::assign(m_modifiedTime, modifiedTime))
        emit modifiedTimeChanged();
}

// Taken as given, not computed from the two times.
void HistoryItemInfo::setDuration(qlonglong duration)
{
    if (PropertyAssign::assign(m_duration, duration))
        emit durationChanged();
}

void HistoryItemInfo::setThumbnailPath(const QString &thumbnailPath)
{
    if (PropertyAssign::assign(m_thumbnailPath, thumbnailPath))
        emit thumbnailPathChanged();
}
