/*
 * Keeps one running instance per lock key and reports mouse presses. checkSingleInstance() derives
 * a lock path from the key and a socket path from the lock path; the first process holds the lock
 * and listens on the socket, while a later one connects to it and sets a flag for its caller to
 * act on. Each connection makes the listening process emit showActionDeskSignal after a short
 * delay.
 */
#include "COrvaneApplication.h"

#include "InfoEvent.h"
#include "PrivateRuntimeFolder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>

const QString COrvaneApplication::kDefaultLockKey = QStringLiteral("Tarvoli.Recorder.Lock");

namespace {
constexpr int kLockWaitMs = 500;
constexpr int kProbeWaitMs = 500;
constexpr int kWriteWaitMs = 30000;
constexpr int kReadWaitMs = 1000;
constexpr int kWakeDelayMs = 1000;
constexpr int kUsageEventWaitMs = 30000;

// A second start says nothing but "I am here": an empty text over one connection.
void sendEmptyText(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    QTextStream stream(&socket);
    // An empty string puts no bytes on the wire, so the connection itself is the message.
    stream << QString();
    stream.flush();
    socket.waitForBytesWritten(kWriteWaitMs);
}
} // namespace

COrvaneApplication::COrvaneApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // From here on relative paths resolve against the program's folder, wherever it was started
    // from.
    QDir::setCurrent(applicationDirPath());
    m_serverName = QFileInfo(applicationFilePath()).fileName();
    m_runTimer.start();
}

COrvaneApplication::~COrvaneApplication()
{
    // Deleting a QLockFile also unlocks it, so the lock is given up before the wait for usage
    // events, which may last kUsageEventWaitMs.
    delete m_lockFile;
    m_lockFile = nullptr;
    if (InfoEvent *events = InfoEvent::existingInstance())
        events->shutdown(kUsageEventWaitMs);
}

QString COrvaneApplication::lockPathForKey(const QString &rawKey)
{
    QString key = rawKey.trimmed();
    if (key.isEmpty())
        key = kDefaultLockKey;
    if (QDir::isAbsolutePath(key))
        return key;

    // Only the last part of a relative key counts: "../x.lock" gives "x.lock" inside the private
    // folder, and "sub/" has no file name and gets the default.
    QString name = QFileInfo(key).fileName();
    if (name.isEmpty())
        name = kDefaultLockKey;
    // Not the shared temporary folder: another user could take the lock there first.
    const QString folder = PrivateRuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

QString COrvaneApplication::serverNameForLockPath(const QString &lockPath)
{
    if (lockPath.isEmpty())
        return {};
    // A bare name would put the socket in the shared temporary folder; a full path keeps it in
    // the private folder.
    const QString folder = PrivateRuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    // cleanPath makes "/a//b" and "/a/b" meet on one server. Sixteen hex digits keep the name
    // short, as socket paths have a small length limit.
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(lockPath).toUtf8(), QCryptographicHash::Sha1);
    return QDir(folder).filePath(QStringLiteral("Tarvoli_Recorder_%1").arg(QString::fromLatin1(digest.toHex().left(16))));
}

QString COrvaneApplication::lockFilePath() const
{
    return m_lockFile ? m_lockFile->fileName() : QString();
}

void COrvaneApplication::releaseSingleInstance()
{
    // The lock object stays, so lockFilePath() still answers after the release.
    if (m_lockFile && m_lockFile->isLocked())
        m_lockFile->unlock();
    if (m_localServer) {
        m_localServer->close();
        QLocalServer::removeServer(m_serverName);
        delete m_localServer;
        m_localServer = nullptr;
    }
}

void COrvaneApplication::checkSingleInstance(const QString &key)
{
    m_anotherInstanceRunning = false;
    // Must come before m_serverName is replaced, because the release removes the old socket by
    // that name.
    releaseSingleInstance();

    const QString lockPath = lockPathForKey(key);
    m_serverName = serverNameForLockPath(lockPath);
    // Also covers an empty lock path, which gives an empty server name.
    if (m_serverName.isEmpty()) {
        delete m_lockFile;
        m_lockFile = nullptr;
        // Better a second instance than none at all.
        qWarning().noquote() << "[COrvaneApplication] no private runtime folder: running without the single-instance check";
        return;
    }

    delete m_lockFile;
    m_lockFile = new QLockFile(lockPath);
    const bool locked = m_lockFile->tryLock(kLockWaitMs);
    // Any failure other than a permission error counts as a lock held elsewhere. With a permission
    // error the lock says nothing, and the probe below decides.
    if (!locked && m_lockFile->error() != QLockFile::PermissionError) {
        m_anotherInstanceRunning = true;
        sendEmptyText(m_serverName);
        return;
    }

    // The lock is ours (or the folder refuses lock files): a server answering on the name
    // still means another instance runs.
    QLocalSocket probe;
    probe.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (probe.waitForConnected(kProbeWaitMs)) {
        m_anotherInstanceRunning = true;
        sendEmptyText(m_serverName);
        return;
    }
    startLocalServer();
}

void COrvaneApplication::startLocalServer()
{
    m_localServer = new QLocalServer(this);
    // Only processes of the same user may wake us.
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_localServer, &QLocalServer::newConnection, this, &COrvaneApplication::newLocalConnection);
    if (!m_localServer->listen(m_serverName)
        && m_localServer->serverError() == QAbstractSocket::AddressInUseError) {
        // A crashed instance left its socket behind.
        QLocalServer::removeServer(m_serverName);
        // The probe in checkSingleInstance() got no answer on this name, so the removed socket had
        // no listener that responded.
        m_localServer->listen(m_serverName);
    }
}

void COrvaneApplication::newLocalConnection()
{
    if (!m_localServer || !m_localServer->hasPendingConnections())
        return;
    QLocalSocket *socket = m_localServer->nextPendingConnection();
    // A second start sends no data, so this normally ends when that side disconnects, or after
    // kReadWaitMs at the latest. The event loop stands still meanwhile.
    socket->waitForReadyRead(kReadWaitMs);
    QTextStream stream(socket);
    stream.readAll();
    delete socket;
    QTimer::singleShot(kWakeDelayMs, this, &COrvaneApplication::showActionDeskSignal);
}

// Qt passes events through here before the receiver sees them, so directly connected slots of
// mousePressSignal run before the press is handled. The event itself goes on unchanged.
bool COrvaneApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int buttons = int(mouse->buttons());
        // buttons() holds every button now down. Left is 1 and right is 2, so pressing one while
        // the other is held gives 3 and is not reported.
        if (buttons == Qt::LeftButton || buttons == Qt::RightButton) {
            // Relative to the receiver, not to the screen.
            const QPoint position = mouse->position().toPoint();
            emit mousePressSignal(receiver ? receiver->objectName() : QString(), buttons, position.x(), position.y());
        }
    }
    return QApplication::notify(receiver, event);
}
