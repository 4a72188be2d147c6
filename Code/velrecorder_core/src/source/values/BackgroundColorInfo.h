#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One background colour of the editor; type 1 is the user's own colour, 2 a built-in one.
class VELRECORDER_CORE_EXPORT BackgroundColorInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("BackgroundColorInfo objects are made by their native owners")
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged FINAL)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged FINAL)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged FINAL)

public:
    BackgroundColorInfo();

    QString id() const { return m_id; }
    void setId(const QString &id);
    QString color() const { return m_color; }
    void setColor(const QString &color);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool isSelected);
    int type() const { return m_type; }
    void setType(int type);

signals:
    void idChanged();
    void colorChanged();
    void isSelectedChanged();
    void typeChanged();

private:
    QString m_id;
    QString m_color;
    bool m_isSelected = false;
    int m_type = 2;
};

// The id of a colour entry: the MD5 hex of the colour text followed by its type, so that one
// colour has different ids as a built-in colour and as the user's own.
VELRECORDER_CORE_EXPORT QString generateColorId(const QString &color, int type);
