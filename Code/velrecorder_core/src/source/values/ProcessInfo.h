/*
 * Offers an application row to QML, with every field writable and watched by its own signal. The
 * object does not know the windows it stands for: the owner groups them, counts them and passes
 * the results to the setters. Selecting a row changes that object alone, so selection across rows
 * is also up to the owner.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One application row of the window picker: the windows sharing one process name.
class VELRECORDER_CORE_EXPORT ProcessInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ProcessInfo objects are made by their native owners")
    Q_PROPERTY(QString processName READ processName WRITE setProcessName NOTIFY processNameChanged FINAL)
    Q_PROPERTY(qint64 iconHwnd READ iconHwnd WRITE setIconHwnd NOTIFY iconHwndChanged FINAL)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged FINAL)
    Q_PROPERTY(int windowCount READ windowCount WRITE setWindowCount NOTIFY windowCountChanged FINAL)

public:
    ProcessInfo();

    QString processName() const { return m_processName; }
    void setProcessName(const QString &processName);
    qint64 iconHwnd() const { return m_iconHwnd; }
    void setIconHwnd(qint64 iconHwnd);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool isSelected);
    int windowCount() const { return m_windowCount; }
    void setWindowCount(int windowCount);

signals:
    void processNameChanged();
    void iconHwndChanged();
    void isSelectedChanged();
    void windowCountChanged();

private:
    QString m_processName;
    // 0 until a handle is set; qint64 is 64 bits wide on all platforms.
    qint64 m_iconHwnd = 0;
    bool m_isSelected = false;
    int m_windowCount = 0;
};
