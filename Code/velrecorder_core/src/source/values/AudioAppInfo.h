/*
 * Presents an application's fixed identity to QML together with a mark that can be toggled. The
 * identity properties are CONSTANT, so QML bindings do not watch them and setValues has to run
 * before QML gets the object. Only isSelected has a change signal, and setIsSelected, used by C++
 * and by QML writes alike, sends it.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One application that currently plays sound, checkable for per-application recording.
class VELRECORDER_CORE_EXPORT AudioAppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AudioAppInfo objects are made by their native owners")
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString processName READ processName CONSTANT)
    Q_PROPERTY(uint processId READ processId CONSTANT)
    Q_PROPERTY(QString iconPath READ iconPath CONSTANT)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)

public:
    AudioAppInfo() = default;

    QString sessionId() const { return m_sessionId; }
    QString displayName() const { return m_displayName; }
    QString processName() const { return m_processName; }
    uint processId() const { return m_processId; }
    QString iconPath() const { return m_iconPath; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);

    // Filled once by the enumeration, before anyone sees the object.
    void setValues(const QString &sessionId, const QString &displayName, const QString &processName, uint processId,
                   const QString &iconPath);

signals:
    // Carries no value; receivers call isSelected() for the new state.
    void isSelectedChanged();

private:
    QString m_sessionId;
    QString m_displayName;
    QString m_processName;
    // Stays 0 until setValues has run.
    uint m_processId = 0;
    QString m_iconPath;
    bool m_isSelected = false;
};
