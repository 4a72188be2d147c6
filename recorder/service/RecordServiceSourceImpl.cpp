/*
 * Holds the record service's state and offers it to other processes through a Qt Remote Objects
 * host, once initHost has succeeded. The recording slots form a small state machine over two
 * flags: each checks the present state, moves the flags through the signalling setters and then
 * emits its own event. Clients and configuration live in two maps that are read and written under
 * m_mutex; the flags, the counters' setters and the host pointer take no lock of their own.
 */
#include "RecordServiceSourceImpl.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRemoteObjectHost>
#include <QUrl>

RecordServiceSourceImpl::RecordServiceSourceImpl(QObject *parent)
    : RecordServiceSource(parent)
{
    qDebug() << "[RecordServiceSourceImpl] Created";
}

RecordServiceSourceImpl::~RecordServiceSourceImpl()
{
    {
        QMutexLocker locker(&m_mutex);
        m_clients.clear();
    }
    if (m_host) {
        // Remoting ends while this object is still whole. Left to the parent-child clean-up, the
        // host would go only in the QObject destructor, after this class's members are gone.
        m_host->disableRemoting(this);
        delete m_host;
        m_host = nullptr;
    }
    qDebug() << "[RecordServiceSourceImpl] Destroyed";
}

// A second call keeps the first host and returns true whatever hostUrl says. After a failure the
// pointer is null again, so hasHost() is false and the call can be repeated.
bool RecordServiceSourceImpl::initHost(const QString &hostUrl)
{
    if (m_host) {
        qWarning() << "[RecordServiceSourceImpl] Host already initialized";
        return true;
    }
    m_host = new QRemoteObjectHost(this);
    if (!m_host->setHostUrl(QUrl(hostUrl), QRemoteObjectHost::BuiltInSchemasOnly)) {
        qWarning() << "[RecordServiceSourceImpl] Failed to set host URL:" << hostUrl;
        delete m_host;
        m_host = nullptr;
        return false;
    }
    if (!m_host->enableRemoting(this)) {
        qWarning() << "[RecordServiceSourceImpl] Failed to enable remoting";
        delete m_host;
        m_host = nullptr;
        return false;
    }
    qDebug() << "[RecordServiceSourceImpl] Host initialized at:" << hostUrl;
    return true;
}

bool RecordServiceSourceImpl::isRecording() const { return m_isRecording; }
bool RecordServiceSourceImpl::isPaused() const { return m_isPaused; }
int RecordServiceSourceImpl::recordDuration() const { return m_recordDuration; }
int RecordServiceSourceImpl::clientCount() const { return m_clientCount; }

void RecordServiceSourceImpl::setIsRecording(bool isRecording)
{
    if (m_isRecording == isRecording)
        return;
    // Stored before the signal, so a handler that reads the property sees the new value; the other
    // setters do the same.
    m_isRecording = isRecording;
    emit isRecordingChanged(isRecording);
}

void RecordServiceSourceImpl::setIsPaused(bool isPaused)
{
    if (m_isPaused == isPaused)
        return;
    m_isPaused = isPaused;
    emit isPausedChanged(isPaused);
}

void RecordServiceSourceImpl::setRecordDuration(int recordDuration)
{
    if (m_recordDuration == recordDuration)
        return;
    m_recordDuration = recordDuration;
    emit recordDurationChanged(recordDuration);
}

void RecordServiceSourceImpl::setClientCount(int clientCount)
{
    if (m_clientCount == clientCount)
        return;
    m_clientCount = clientCount;
    emit clientCountChanged(clientCount);
}

// Refused while a recording runs, paused or not. Both flags have their final values before
// recordingStarted goes out.
bool RecordServiceSourceImpl::startRecording()
{
    if (m_isRecording) {
        qWarning() << "[RecordServiceSourceImpl] Already recording";
        return false;
    }
    setIsRecording(true);
    setIsPaused(false);
    emit recordingStarted();
    qDebug() << "[RecordServiceSourceImpl] Recording started";
    return true;
}

bool RecordServiceSourceImpl::stopRecording()
{
    if (!m_isRecording) {
        qWarning() << "[RecordServiceSourceImpl] Not recording";
        return false;
    }
    // When a paused recording is stopped, handlers of isRecordingChanged still see isPaused as
    // true; it is false by the time recordingStopped is emitted.
    setIsRecording(false);
    setIsPaused(false);
    emit recordingStopped(QString());
    qDebug() << "[RecordServiceSourceImpl] Recording stopped";
    return true;
}

bool RecordServiceSourceImpl::pauseRecording()
{
    // Pausing needs a running, unpaused recording, so a second pause returns false and signals
    // nothing.
    if (!m_isRecording || m_isPaused) {
        qWarning() << "[RecordServiceSourceImpl] Cannot pause";
        return false;
    }
    setIsPaused(true);
    emit recordingPaused();
    qDebug() << "[RecordServiceSourceImpl] Recording paused";
    return true;
}

bool RecordServiceSourceImpl::resumeRecording()
{
    // The mirror of pauseRecording: only a paused recording can go on. The duration is left alone
    // here, as in the other recording slots.
    if (!m_isRecording || !m_isPaused) {
        qWarning() << "[RecordServiceSourceImpl] Cannot resume";
        return false;
    }
    setIsPaused(false);
    emit recordingResumed();
    qDebug() << "[RecordServiceSourceImpl] Recording resumed";
    return true;
}

int RecordServiceSourceImpl::registerClient(QString clientId, QString projectPath)
{
    qint32 handle = 0;
    {
        QMutexLocker locker(&m_mutex);
        // Handles count up from 1 and are not given out again: after clients 1 and 2, with 1 gone,
        // the next one gets 3.
        handle = m_nextHandle++;
        m_clients.insert(handle, Client{clientId, projectPath});
        setClientCount(int(m_clients.size()));
    }
    // Emitted after the lock is released, so a handler can ask getClientProjectPath for the new
    // handle without blocking on m_mutex, which is not recursive.
    emit clientRegistered(handle, clientId, projectPath);
    qDebug() << "[RecordServiceSourceImpl] Client registered:" << clientId << "handle:" << handle << "path:"
             << projectPath;
    return handle;
}

void RecordServiceSourceImpl::unregisterClient(int clientHandle)
{
    QString clientId;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_clients.constFind(clientHandle);
        if (found == m_clients.constEnd()) {
            qWarning() << "[RecordServiceSourceImpl] Client not found:" << clientHandle;
            return;
        }
        // Copied before the erase, which invalidates the iterator; the log line below still needs
        // it.
        clientId = found->clientId;
        m_clients.erase(found);
        setClientCount(int(m_clients.size()));
    }
    emit clientUnregistered(clientHandle);
    qDebug() << "[RecordServiceSourceImpl] Client unregistered:" << clientId << "handle:" << clientHandle;
}

void RecordServiceSourceImpl::setConfig(QString key, QString value)
{
    {
        QMutexLocker locker(&m_mutex);
        // Stores silently, replacing an earlier value; broadcastConfig stores the same way but
        // also emits configUpdated.
        m_config.insert(key, value);
    }
    qDebug() << "[RecordServiceSourceImpl] Config set:" << key << "=" << value;
}

QString RecordServiceSourceImpl::getConfig(QString key)
{
    QMutexLocker locker(&m_mutex);
    // An unknown key gives a null string and is not added to the map.
    return m_config.value(key);
}

void RecordServiceSourceImpl::broadcastConfig(const QString &key, const QString &value)
{
    {
        QMutexLocker locker(&m_mutex);
        m_config.insert(key, value);
    }
    emit configUpdated(key, value);
    qDebug() << "[RecordServiceSourceImpl] Broadcast config:" << key << "=" << value;
}

QString RecordServiceSourceImpl::getClientProjectPath(int clientHandle) const
{
    QMutexLocker locker(&m_mutex);
    // An unknown handle yields a default Client and so an empty path, the same answer as for a
    // client that registered with an empty path.
    return m_clients.value(clientHandle).projectPath;
}

void RecordServiceSourceImpl::notifyHistoryListChanged()
{
    qDebug() << "[RecordServiceSourceImpl] History list changed, broadcasting to all clients";
    emit historyListChanged();
}
