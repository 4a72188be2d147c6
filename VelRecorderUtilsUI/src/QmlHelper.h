#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The component library's native helper for QML: one instance per QML engine, created by the
// engine on first use and owned by it.
class QmlHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit QmlHelper(QObject *parent = nullptr);

    // Percent-encodes the UTF-8 bytes of text; only A-Z, a-z, 0-9, '-', '.', '_' and '~' stay
    // (so '/' and ':' are encoded too).
    Q_INVOKABLE QString urlEncode(const QString &text) const;
    // Decodes percent escapes as UTF-8.
    Q_INVOKABLE QString urlDecode(const QString &text) const;
};
