#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QWindow>

// The component library's native helper for QML: one instance per QML engine, created by the
// engine on first use and owned by it.
class QmlHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The window with the keyboard focus. A window's own `active` also holds while the focus is
    // in its transient parent, so it cannot tell a tool window that the user went back there.
    Q_PROPERTY(QWindow *focusWindow READ focusWindow NOTIFY focusWindowChanged)

public:
    explicit QmlHelper(QObject *parent = nullptr);

    QWindow *focusWindow() const;

    // Percent-encodes the UTF-8 bytes of text; only A-Z, a-z, 0-9, '-', '.', '_' and '~' stay
    // (so '/' and ':' are encoded too).
    Q_INVOKABLE QString urlEncode(const QString &text) const;
    // Decodes percent escapes as UTF-8.
    Q_INVOKABLE QString urlDecode(const QString &text) const;

    // The window manager's move and resize of a frameless window, started from a press in it.
    // False when the window system refuses; the caller then follows the pointer itself.
    Q_INVOKABLE bool startSystemMove(QWindow *window) const;
    Q_INVOKABLE bool startSystemResize(QWindow *window, int edges) const;

signals:
    void focusWindowChanged();
};
