/*
 * Turns each slot call into one string and appends it to a list that received() returns as a copy,
 * with one mutex around both so that calls and reads may come from different threads.
 */
#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// The file manager's side of the freedesktop interface; keeps what it was asked to show.
class FileManagerRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

public slots:
    void ShowItems(const QStringList &uris, const QString &) { record(QStringLiteral("ShowItems"), uris); }
    void ShowFolders(const QStringList &uris, const QString &) { record(QStringLiteral("ShowFolders"), uris); }

private:
    void record(const QString &method, const QStringList &uris)
    {
        QMutexLocker lock(&m_mutex);
        // ShowItems with the URIs a and b is kept as "ShowItems a,b".
        m_received.append(method + QLatin1Char(' ') + uris.join(QLatin1Char(',')));
    }

    mutable QMutex m_mutex;
    QStringList m_received;
};
