/*
 * Holds the description of one window as plain members behind Qt properties, so that bindings
 * follow each field by itself. The getters only return what was stored; values come from native
 * code through the setters, and nothing here asks the window system. Each property has its own
 * signal, so a listener may run while only part of a new description has been written.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One top-level window of another program. hwnd is the native window id; it is also the
// key under which the image provider serves the window's snapshot and icon.
class VELRECORDER_CORE_EXPORT WindowInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowInfo objects are made by their native owners")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged FINAL)
    Q_PROPERTY(qlonglong hwnd READ hwnd WRITE setHwnd NOTIFY hwndChanged FINAL)
    Q_PROPERTY(int x READ x WRITE setX NOTIFY xChanged FINAL)
    Q_PROPERTY(int y READ y WRITE setY NOTIFY yChanged FINAL)
    Q_PROPERTY(int globalX READ globalX WRITE setGlobalX NOTIFY globalXChanged FINAL)
    Q_PROPERTY(int globalY READ globalY WRITE setGlobalY NOTIFY globalYChanged FINAL)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged FINAL)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged FINAL)
    Q_PROPERTY(QImage thumbnail READ thumbnail WRITE setThumbnail NOTIFY thumbnailChanged FINAL)
    Q_PROPERTY(QImage icon READ icon WRITE setIcon NOTIFY iconChanged FINAL)
    Q_PROPERTY(QString processName READ processName WRITE setProcessName NOTIFY processNameChanged FINAL)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classNameChanged FINAL)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged FINAL)

public:
    // Takes no parent, so a new object belongs to whoever made it until an owner such as
    // WindowListModel takes it over.
    WindowInfo();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    qlonglong hwnd() const { return m_hwnd; }
    void setHwnd(qlonglong hwnd);
    // x and y are offsets within the screen named by screenIndex when WindowPlacement finds a
    // visible part on it.
    int x() const { return m_x; }
    void setX(int x);
    int y() const { return m_y; }
    void setY(int y);
    int globalX() const { return m_globalX; }
    void setGlobalX(int globalX);
    int globalY() const { return m_globalY; }
    void setGlobalY(int globalY);
    int width() const { return m_width; }
    void setWidth(int width);
    int height() const { return m_height; }
    void setHeight(int height);
    // Returned by value, which is cheap: QImage shares its pixels until one of the copies is
    // modified.
    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &thumbnail);
    QImage icon() const { return m_icon; }
    void setIcon(const QImage &icon);
    QString processName() const { return m_processName; }
    void setProcessName(const QString &processName);
    QString className() const { return m_className; }
    void setClassName(const QString &className);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int screenIndex);

signals:
    void titleChanged();
    void hwndChanged();
    void xChanged();
    void yChanged();
    void globalXChanged();
    void globalYChanged();
    void widthChanged();
    void heightChanged();
    void thumbnailChanged();
    void iconChanged();
    void processNameChanged();
    void classNameChanged();
    void screenIndexChanged();

private:
    QString m_title;
    // 0 until setHwnd is called. Lookups compare this number, so it should be set before the
    // object goes into a model.
    qlonglong m_hwnd = 0;
    int m_x = 0;
    int m_y = 0;
    int m_globalX = 0;
    int m_globalY = 0;
    int m_width = 0;
    int m_height = 0;
    QImage m_thumbnail;
    QImage m_icon;
    QString m_processName;
    QString m_className;
    // -1 means that no screen is assigned, since 0 is already the first screen.
    int m_screenIndex = -1;
};
