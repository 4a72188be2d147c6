#include "QmlHelper.h"

#include "platform/X11PointerGrab.h"

#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

QmlHelper::QmlHelper(QObject *parent)
    : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QmlHelper::focusWindowChanged);
}

QWindow *QmlHelper::focusWindow() const
{
    return QGuiApplication::focusWindow();
}

QString QmlHelper::urlEncode(const QString &text) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString QmlHelper::urlDecode(const QString &text) const
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

bool QmlHelper::startSystemMove(QWindow *window) const
{
    if (!window)
        return false;
    X11PointerGrab::releaseForWindowManager();
    return window->startSystemMove();
}

bool QmlHelper::startSystemResize(QWindow *window, int edges) const
{
    if (!window)
        return false;
    X11PointerGrab::releaseForWindowManager();
    return window->startSystemResize(Qt::Edges(edges));
}
