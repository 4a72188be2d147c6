/*
 * Gives QML a readable and writable image row in which each property has its own change signal.
 * The id can come from outside through setId or from the first non-empty path given to
 * setImagePath. An owner that wants its own id therefore calls setId before setImagePath;
 * otherwise an id is derived first and then replaced.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One background image of the editor.
class VELRECORDER_CORE_EXPORT BackgroundInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("BackgroundInfo objects are made by their native owners")
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged FINAL)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath NOTIFY imagePathChanged FINAL)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl WRITE setThumbnailUrl NOTIFY thumbnailUrlChanged FINAL)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged FINAL)

public:
    BackgroundInfo();

    int index() const { return m_index; }
    void setIndex(int index);
    QString id() const { return m_id; }
    void setId(const QString &id);
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &imagePath);
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    void setThumbnailUrl(const QString &thumbnailUrl);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool isSelected);

signals:
    void indexChanged();
    void idChanged();
    void imagePathChanged();
    void thumbnailUrlChanged();
    void isSelectedChanged();

private:
    int m_index = 0;
    // Empty means not assigned yet, which lets setImagePath derive one.
    QString m_id;
    QString m_imagePath;
    QString m_thumbnailUrl;
    // Marks this row alone; selecting it does not clear the mark on another row.
    bool m_isSelected = false;
};
