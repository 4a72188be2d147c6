/*
 * Carries a recording's name, paths and times to QML as separate properties, each with its own
 * setter and signal. A new object has empty strings and zero times, and the owner fills it through
 * the setters. The object neither opens the file nor checks that a path exists, so the values are
 * as current as the last setter calls.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One entry of the recording history. Times are milliseconds since the epoch, duration
// milliseconds; 0 means unknown.
class VELRECORDER_CORE_EXPORT HistoryItemInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("HistoryItemInfo objects are made by their native owners")
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged FINAL)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged FINAL)
    Q_PROPERTY(qlonglong createdTime READ createdTime WRITE setCreatedTime NOTIFY createdTimeChanged FINAL)
    Q_PROPERTY(qlonglong modifiedTime READ modifiedTime WRITE setModifiedTime NOTIFY modifiedTimeChanged FINAL)
    Q_PROPERTY(qlonglong duration READ duration WRITE setDuration NOTIFY durationChanged FINAL)
    Q_PROPERTY(QString thumbnailPath READ thumbnailPath WRITE setThumbnailPath NOTIFY thumbnailPathChanged FINAL)

public:
    // Passes no parent to QObject, so the creator decides on ownership.
    HistoryItemInfo();

    QString projectName() const { return m_projectName; }
    void setProjectName(const QString &projectName);
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath);
    qlonglong createdTime() const { return m_createdTime; }
    void setCreatedTime(qlonglong createdTime);
    qlonglong modifiedTime() const { return m_modifiedTime; }
    void setModifiedTime(qlonglong modifiedTime);
    qlonglong duration() const { return m_duration; }
    void setDuration(qlonglong duration);
    QString thumbnailPath() const { return m_thumbnailPath; }
    void setThumbnailPath(const QString &thumbnailPath);

signals:
    void projectNameChanged();
    void filePathChanged();
    void createdTimeChanged();
    void modifiedTimeChanged();
    void durationChanged();
    void thumbnailPathChanged();

private:
    QString m_projectName;
    QString m_filePath;
    // Needs 64 bits: a 32-bit int of milliseconds ends at 2,147,483,647, less than 25 days after
    // the epoch.
    qlonglong m_createdTime = 0;
    qlonglong m_modifiedTime = 0;
    // 90000 stands for one and a half minutes.
    qlonglong m_duration = 0;
    QString m_thumbnailPath;
};
