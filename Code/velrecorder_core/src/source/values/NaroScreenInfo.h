/*
 * Describes a screen to QML through properties that can be written and watched one by one. It is a
 * plain record, not tied to a QScreen, so the owner has to repeat the setter calls when a screen
 * changes. Before the first calls it reports index 0, empty texts and a size of 0 by 0.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One screen as the device lists show it.
class VELRECORDER_CORE_EXPORT NaroScreenInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("NaroScreenInfo objects are made by their native owners")
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged FINAL)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged FINAL)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged FINAL)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged FINAL)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged FINAL)
    Q_PROPERTY(double refreshRate READ refreshRate WRITE setRefreshRate NOTIFY refreshRateChanged FINAL)

public:
    NaroScreenInfo();

    int index() const { return m_index; }
    void setIndex(int index);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString manufacturer() const { return m_manufacturer; }
    void setManufacturer(const QString &manufacturer);
    QString model() const { return m_model; }
    void setModel(const QString &model);
    Qt::ScreenOrientation orientation() const { return m_orientation; }
    void setOrientation(Qt::ScreenOrientation orientation);
    int width() const { return m_width; }
    void setWidth(int width);
    int height() const { return m_height; }
    void setHeight(int height);
    double refreshRate() const { return m_refreshRate; }
    void setRefreshRate(double refreshRate);

signals:
    void indexChanged();
    void nameChanged();
    void widthChanged();
    void heightChanged();
    void manufacturerChanged();
    void modelChanged();
    void orientationChanged();
    void refreshRateChanged();

private:
    // 0 is also the first position in a list, so it does not tell an unfilled object from the
    // first one.
    int m_index = 0;
    QString m_name;
    QString m_manufacturer;
    QString m_model;
    // Qt::PrimaryOrientation has the value 0 and names the display's own main orientation, not
    // portrait or landscape.
    Qt::ScreenOrientation m_orientation = Qt::PrimaryOrientation;
    int m_width = 0;
    int m_height = 0;
    // A double keeps fractional rates such as 59.94.
    double m_refreshRate = 0.0;
};
