#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The properties of one analytics record. Setting a name again replaces its earlier value.
class SensorsProperties
{
public:
    void setString(const QString &name, const QString &value) { m_values.insert(name, value); }
    void setNumber(const QString &name, double value) { m_values.insert(name, value); }
    void setBool(const QString &name, bool value) { m_values.insert(name, value); }
    void setList(const QString &name, const QStringList &value) { m_values.insert(name, QJsonArray::fromStringList(value)); }

    const QJsonObject &values() const { return m_values; }

private:
    QJsonObject m_values;
};
