/*
 * Connects to the recorder through a Qt Remote Objects node and a replica of its service.
 * connectToServer() creates both and wires the signals; m_connected turns true later, when the
 * replica reports that it is valid or initialized. registerAsClient() remembers its arguments, so
 * onInitialized() can send a registration that came too early. Commands are dropped, not queued,
 * while canSend() is false. disconnectFromServer() undoes all this and also runs from the
 * destructor.
 */
#include "RecordServiceClient.h"

#include "RecordServiceAddress.h"
#include "rep_RecordService_replica.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRemoteObjectNode>
#include <QRemoteObjectPendingCallWatcher>
#include <QUrl>

namespace {
constexpr int kGetConfigTimeoutMs = 30000;
// Limits each of the two waits in disconnectFromServer(), so leaving can block for about 4 seconds
// at worst.
constexpr int kUnregisterFlushMs = 2000;
}

RecordServiceClient::RecordServiceClient(QObject *parent)
    : QObject(parent)
{
    qDebug() << "[RecordServiceClient] Created";
}

RecordServiceClient::~RecordServiceClient()
{
    disconnectFromServer();
    qDebug() << "[RecordServiceClient] Destroyed";
}

bool RecordServiceClient::isRecording() const { return m_replica ? m_replica->isRecording() : false; }
bool RecordServiceClient::isPaused() const { return m_replica ? m_replica->isPaused() : false; }
int RecordServiceClient::recordDuration() const { return m_replica ? m_replica->recordDuration() : 0; }

bool RecordServiceClient::connectToServer()
{
    return connectToServer(RecordServiceAddress::url());
}

bool RecordServiceClient::connectToServer(const QString &url)
{
    // An existing node is kept and `url` is ignored, even if the service has not answered yet.
    // Changing the address takes a disconnectFromServer() first.
    if (m_node) {
        qWarning() << "[RecordServiceClient] Already connected";
        return true;
    }
    m_node = new QRemoteObjectNode(this);
    if (!m_node->connectToNode(QUrl(url, QUrl::TolerantMode))) {
        qWarning() << "[RecordServiceClient] Failed to connect to:" << url;
        delete m_node;
        // m_node doubles as the "already connected" mark, so it must be null again for another
        // attempt to be possible.
        m_node = nullptr;
        return false;
    }
    // m_replica owns the acquired object from here on.
    m_replica.reset(m_node->acquire<RecordServiceReplica>(QString()));
    if (!m_replica) {
        qWarning() << "[RecordServiceClient] Failed to acquire replica";
        delete m_node;
        m_node = nullptr;
        return false;
    }
    RecordServiceReplica *replica = m_replica.get();
    // The first two signals drive m_connected and the registration, and activateWindow is filtered
    // by project path. The others are passed on unchanged as this class's own signals.
    connect(replica, &QRemoteObjectReplica::stateChanged, this, &RecordServiceClient::onStateChanged);
    connect(replica, &QRemoteObjectReplica::initialized, this, &RecordServiceClient::onInitialized);
    connect(replica, &RecordServiceReplica::recordingStarted, this, &RecordServiceClient::recordingStarted);
    connect(replica, &RecordServiceReplica::recordingStopped, this, &RecordServiceClient::recordingStopped);
    connect(replica, &RecordServiceReplica::recordingPaused, this, &RecordServiceClient::recordingPaused);
    connect(replica, &RecordServiceReplica::recordingResumed, this, &RecordServiceClient::recordingResumed);
    connect(replica, &RecordServiceReplica::recordingError, this, &RecordServiceClient::recordingError);
    connect(replica, &RecordServiceReplica::configUpdated, this, &RecordServiceClient::configUpdated);
    connect(replica, &RecordServiceReplica::activateWindow, this, &RecordServiceClient::onActivateWindow);
    connect(replica, &RecordServiceReplica::historyListChanged, this, &RecordServiceClient::historyListChanged);
    connect(replica, &RecordServiceReplica::isRecordingChanged, this, &RecordServiceClient::isRecordingChanged);
    connect(replica, &RecordServiceReplica::isPausedChanged, this, &RecordServiceClient::isPausedChanged);
    connect(replica, &RecordServiceReplica::recordDurationChanged, this, &RecordServiceClient::recordDurationChanged);
    qDebug() << "[RecordServiceClient] Connecting to:" << url;
    return true;
}

// Does nothing harmful when never connected, since each step tests what it needs. The client id
// and project path are kept, so a later connectToServer() registers again once the replica is
// initialized.
void RecordServiceClient::disconnectFromServer()
{
    // A registration still on its way would stay at the service without a handle to remove it.
    if (m_pendingRegistration && m_connected && QCoreApplication::instance()) {
        // The watcher's own waitForFinished() hides the base class's and takes no timeout, hence
        // the qualified call.
        m_pendingRegistration->QRemoteObjectPendingCall::waitForFinished(kUnregisterFlushMs);
        if (m_pendingRegistration->isFinished() && m_pendingRegistration->error() == QRemoteObjectPendingCall::NoError)
            m_clientHandle = m_pendingRegistration->returnValue().toInt();
    }
    // Deleting the watcher also drops its finished handler, so a late answer cannot set a handle
    // after the client has left.
    delete m_pendingRegistration;
    // 0 counts as a valid handle; -1 means not registered.
    if (m_clientHandle >= 0 && m_replica) {
        m_replica->unregisterClient(m_clientHandle);
        setClientHandle(-1);
        // The call has no answer and would die in the socket with the node; the answer of a call
        // sent after it proves it went out. The wait needs a running application object.
        if (m_connected && QCoreApplication::instance())
            m_replica->getConfig(QString()).waitForFinished(kUnregisterFlushMs);
    }
    // The replica is released before the node it was acquired from.
    m_replica.reset();
    delete m_node;
    m_node = nullptr;
    // The signal comes last, so a slot that reacts to it sees the replica and node already gone
    // and may connect anew.
    if (m_connected) {
        m_connected = false;
        emit connectedChanged();
    }
    qDebug() << "[RecordServiceClient] Disconnected";
}

void RecordServiceClient::setClientHandle(int handle)
{
    // No comparison with the old value: a new registration that yields the same handle still
    // signals.
    m_clientHandle = handle;
    emit clientHandleChanged();
}

void RecordServiceClient::registerAsClient(const QString &clientId, const QString &projectPath)
{
    // Stored before the connection test, since onInitialized() depends on them. It passes these
    // very members back in, so the parameters may refer to the members they are assigned to.
    m_clientId = clientId;
    m_projectPath = projectPath;
    qDebug() << "[RecordServiceClient] registerAsClient called, clientId:" << clientId << "projectPath:" << projectPath
             << "connected:" << m_connected;
    if (!canSend()) {
        qDebug() << "[RecordServiceClient] Not connected yet, will register when initialized";
        return;
    }
    auto *watcher = new QRemoteObjectPendingCallWatcher(m_replica->registerClient(clientId, projectPath), this);
    // Kept so that disconnectFromServer() can wait for an answer still under way; the QPointer
    // clears itself when the watcher is deleted.
    m_pendingRegistration = watcher;
    connect(watcher, &QRemoteObjectPendingCallWatcher::finished, this, [this, watcher] {
        if (watcher->error() != QRemoteObjectPendingCall::NoError) {
            qWarning() << "[RecordServiceClient] Registration failed";
        } else {
            setClientHandle(watcher->returnValue().toInt());
            qDebug() << "[RecordServiceClient] Registered, handle:" << m_clientHandle;
        }
        // Deletion is deferred because this runs inside the watcher's own signal.
        watcher->deleteLater();
    });
}

void RecordServiceClient::unregisterClient()
{
    // Needs a handle already received. The remembered id and path stay, so the next initialization
    // registers again.
    if (!m_replica || m_clientHandle < 0)
        return;
    m_replica->unregisterClient(m_clientHandle);
    setClientHandle(-1);
    qDebug() << "[RecordServiceClient] Unregistered";
}

void RecordServiceClient::onStateChanged(QRemoteObjectReplica::State state, QRemoteObjectReplica::State)
{
    qDebug() << "[RecordServiceClient] State changed:" << state;
    // Every state other than Valid, such as Suspect after a lost connection, counts as
    // disconnected.
    const bool connected = state == QRemoteObjectReplica::Valid;
    if (connected != m_connected) {
        m_connected = connected;
        emit connectedChanged();
    }
}

void RecordServiceClient::onInitialized()
{
    qDebug() << "[RecordServiceClient] Replica initialized";
    // Has to be set before registering, or canSend() would refuse. Whichever of this slot and
    // onStateChanged() runs first emits the change; the other finds nothing to do.
    if (!m_connected) {
        m_connected = true;
        emit connectedChanged();
    }
    if (!m_clientId.isEmpty() && !m_projectPath.isEmpty())
        registerAsClient(m_clientId, m_projectPath);
}

void RecordServiceClient::onActivateWindow(const QString &projectPath)
{
    qDebug() << "[RecordServiceClient] onActivateWindow received, projectPath:" << projectPath
             << "m_projectPath:" << m_projectPath;
    // A plain string comparison: another spelling of the same file does not match the path given
    // at registration.
    if (projectPath == m_projectPath) {
        qDebug() << "[RecordServiceClient] Activate window requested for:" << projectPath;
        emit activateWindowRequested();
    } else {
        qDebug() << "[RecordServiceClient] Path mismatch, ignoring";
    }
}

// Holds the connection test and the log line for the four recording commands. `send` gets a
// replica that is not null, and no answer is waited for.
template<typename Send>
void RecordServiceClient::sendRecordingCommand(Send send, const char *name)
{
    if (!canSend()) {
        qWarning() << "[RecordServiceClient] Not connected";
        return;
    }
    send(*m_replica);
    qDebug().noquote() << QStringLiteral("[RecordServiceClient] %1 called").arg(QLatin1String(name));
}

void RecordServiceClient::startRecording()
{
    sendRecordingCommand([](RecordServiceReplica &r) { r.startRecording(); }, "startRecording");
}

void RecordServiceClient::stopRecording()
{
    sendRecordingCommand([](RecordServiceReplica &r) { r.stopRecording(); }, "stopRecording");
}

void RecordServiceClient::pauseRecording()
{
    sendRecordingCommand([](RecordServiceReplica &r) { r.pauseRecording(); }, "pauseRecording");
}

void RecordServiceClient::resumeRecording()
{
    sendRecordingCommand([](RecordServiceReplica &r) { r.resumeRecording(); }, "resumeRecording");
}

void RecordServiceClient::setConfig(const QString &key, const QString &value)
{
    if (!canSend()) {
        qWarning() << "[RecordServiceClient] Not connected";
        return;
    }
    m_replica->setConfig(key, value);
}

QString RecordServiceClient::getConfig(const QString &key)
{
    if (!canSend()) {
        qWarning() << "[RecordServiceClient] Not connected";
        return {};
    }
    QRemoteObjectPendingReply<QString> reply = m_replica->getConfig(key);
    // The result of the wait is not examined, so the caller cannot tell a timeout from a stored
    // empty value.
    reply.waitForFinished(kGetConfigTimeoutMs);
    return reply.returnValue();
}

void RecordServiceClient::notifyHistoryListChanged()
{
    if (!canSend()) {
        qWarning() << "[RecordServiceClient] Not connected";
        return;
    }
    qDebug() << "[RecordServiceClient] Notifying history list changed";
    // Nothing is emitted locally; historyListChanged follows only when the replica signals it.
    m_replica->notifyHistoryListChanged();
}
