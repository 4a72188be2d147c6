/*
 * Gives QML a thin front to the helper classes: most methods pass their arguments straight on and
 * return the result on the calling thread. The update check is the exception, as it runs on a pool
 * thread. Its worker never holds the helper itself, but a shared relay whose pointer the
 * destructor clears under a mutex. The outcome comes back as a queued call in the helper's own
 * thread, which resets the running flag and then emits one of the two signals.
 */
#include "QmlHelper.h"

#include "helper/DeviceInfo.h"
#include "helper/Digests.h"
#include "helper/EditorLauncher.h"
#include "helper/FileManagerActions.h"
#include "helper/FileQueries.h"
#include "helper/ScreenGeometry.h"
#include "helper/UpdateCheck.h"
#include "helper/UserRate.h"
#include "platform/X11PointerGrab.h"

#include "RecordServiceAddress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <csignal>

// Shared by the helper and the worker's lambda, so it lives until the last of them lets go, even
// when the helper is deleted in the middle of a check.
struct UpdateCheckRelay
{
    // Guards the pointer below. The worker holds it across its test and its post, the destructor
    // while clearing.
    QMutex mutex;
    QmlHelper *helper = nullptr;
};

QmlHelper::QmlHelper(QObject *parent)
    : QObject(parent)
    , m_updateRelay(std::make_shared<UpdateCheckRelay>())
    , m_network(new QNetworkAccessManager(this))
{
    m_updateRelay->helper = this;
    // Passes the application's signal on, so that QML bindings to focusWindow are evaluated again.
    // The application object must exist by now, as it is the sender.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QmlHelper::focusWindowChanged);
}

QWindow *QmlHelper::focusWindow() const
{
    return QGuiApplication::focusWindow();
}

bool QmlHelper::startSystemMove(QWindow *window) const
{
    // A null window gives the same answer as a refusal by the window system, so the caller needs
    // no case of its own for it.
    if (!window)
        return false;
    // Has to come before the request: on X11 a window manager cannot grab the pointer for the move
    // while another client still holds it.
    X11PointerGrab::releaseForWindowManager();
    return window->startSystemMove();
}

bool QmlHelper::startSystemResize(QWindow *window, int edges) const
{
    if (!window)
        return false;
    X11PointerGrab::releaseForWindowManager();
    // QML hands the edges over as a number of or-ed Qt::Edge bits: right (4) and bottom (8) make
    // 12, the bottom right corner.
    return window->startSystemResize(Qt::Edges(edges));
}

// Does not wait for a running check to finish, only for a worker that is posting at this very
// moment.
QmlHelper::~QmlHelper()
{
    // A check still running finds no helper and keeps its outcome to itself.
    QMutexLocker lock(&m_updateRelay->mutex);
    m_updateRelay->helper = nullptr;
}

void QmlHelper::checkUpdate()
{
    // Running until its outcome has been delivered here: the worker's future ends only after it
    // posted the outcome, so a check started from a receiver would otherwise be skipped.
    if (m_updateCheckRunning)
        return;
    m_updateCheckRunning = true;
    // Collected before the worker starts and captured by copy, so the worker needs nothing from
    // this object while it runs.
    const UpdateCheck::Inputs inputs = UpdateCheck::inputsFromSettings();
    m_updateCheck = QtConcurrent::run([inputs, relay = m_updateRelay] {
        // Runs without the lock; holding it here would make the destructor wait for the whole
        // check.
        const UpdateCheck::Outcome outcome = UpdateCheck::run(inputs);
        // Posted under the lock, so the helper cannot go away between the test and the post;
        // Qt drops what was posted to a helper deleted afterwards.
        QMutexLocker lock(&relay->mutex);
        if (!relay->helper)
            return;
        QMetaObject::invokeMethod(relay->helper, [helper = relay->helper, outcome] {
            // Reset before the signals, so that a receiver may start the next check from its slot.
            // The flag needs no lock because this lambda, like checkUpdate, runs in the helper's
            // thread.
            helper->m_updateCheckRunning = false;
            if (outcome.failed)
                emit helper->checkUpdateFailed(outcome.errorMessage);
            else
                emit helper->checkUpdateResult(outcome.newVersion, outcome.newContent, outcome.newUrl, outcome.important);
        }, Qt::QueuedConnection);
    });
}

void QmlHelper::sendUserRate(int rate, const QString &text, const QString &mail, const QString &userId)
{
    // The running program's version is added to what the user entered.
    UserRate::send(*m_network, UserRate::endpoint(),
                   UserRate::formBody(rate, text, mail, userId, QCoreApplication::applicationVersion()));
}

QString QmlHelper::urlEncode(const QString &text) const
{
    // The encoded bytes are plain ASCII, so fromLatin1 loses nothing: "a b/ü" gives
    // "a%20b%2F%C3%BC".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString QmlHelper::urlDecode(const QString &text) const
{
    // Only percent escapes are decoded: "a%20b" gives "a b", but the plus in "a+b" stays a plus.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString QmlHelper::applicationDirPath() const
{
    return QCoreApplication::applicationDirPath();
}

double QmlHelper::getScreenRefreshRate(int screenIndex) const
{
    return ScreenGeometry::refreshRate(screenIndex);
}

QPointF QmlHelper::mapToGlobalQt5(QQuickItem *item, double localX, double localY) const
{
    return ScreenGeometry::mapToGlobal(item, localX, localY);
}

QRect QmlHelper::getScreenAvailableGeometry(int screenIndex) const
{
    return ScreenGeometry::availableGeometry(screenIndex);
}

QRect QmlHelper::getWindowScreenAvailableGeometry(QQuickWindow *window) const
{
    return ScreenGeometry::windowAvailableGeometry(window);
}

QString QmlHelper::formatSizeStr(qlonglong i64Size, int inum) const
{
    return FileQueries::formatSize(i64Size, inum);
}

bool QmlHelper::openFolderAndSelectFile(const QString &filePath) const
{
    return FileManagerActions::forSession().openFolderAndSelectFile(filePath);
}

QString QmlHelper::pathToFileUrl(const QString &path) const
{
    return FileQueries::pathToFileUrl(path);
}

bool QmlHelper::isDirectory(const QString &path) const
{
    return FileQueries::isDirectory(path);
}

QString QmlHelper::getExtension(const QString &path) const
{
    return FileQueries::extension(path);
}

void QmlHelper::openDir(const QString &path) const
{
    FileManagerActions::forSession().openDir(path);
}

QString QmlHelper::getPathDir(const QString &path) const
{
    return FileQueries::pathDir(path);
}

QString QmlHelper::getBaseName(const QString &path) const
{
    return FileQueries::baseName(path);
}

QString QmlHelper::getFileName(const QString &path) const
{
    return FileQueries::fileName(path);
}

void QmlHelper::locationFile(const QString &strFilePath) const
{
    FileManagerActions::forSession().locationFile(strFilePath);
}

QString QmlHelper::copyFile(const QString &strSrcPath, const QString &strDstPath) const
{
    return FileQueries::copyFile(strSrcPath, strDstPath);
}

QString QmlHelper::hmacSha1(const QString &key, const QString &data, bool hexOutput) const
{
    return Digests::hmacSha1(key, data, hexOutput);
}

QString QmlHelper::sha1(const QString &data) const
{
    return Digests::sha1(data);
}

QString QmlHelper::md5(const QString &data) const
{
    return Digests::md5(data);
}

bool QmlHelper::launchEditor(const QString &projectPath, const QString &serverUrl) const
{
    return EditorLauncher::launch(EditorLauncher::editorProgram(), projectPath,
                                  serverUrl.isEmpty() ? RecordServiceAddress::url() : serverUrl);
}

bool QmlHelper::isProjectEditing(const QString &projectPath) const
{
    return EditorLauncher::isProjectEditing(projectPath);
}

QVariantMap QmlHelper::getDeviceInfo() const
{
    // Needs an object because these facts are read below a root folder, here the default "/"; the
    // three methods that follow use Qt's lists and are static.
    return DeviceInfo().deviceInfo();
}

QVariantMap QmlHelper::getScreenInfo() const
{
    return DeviceInfo::screenInfo();
}

QVariantMap QmlHelper::getMicrophoneInfo() const
{
    return DeviceInfo::microphoneInfo();
}

QVariantMap QmlHelper::getCameraInfo() const
{
    return DeviceInfo::cameraInfo();
}

QSize QmlHelper::getImageSize(const QString &filePath) const
{
    return FileQueries::imageSize(filePath);
}

qlonglong QmlHelper::getFileSize(const QString &filePath) const
{
    return FileQueries::fileSize(filePath);
}

void QmlHelper::crash(int p)
{
    Q_UNUSED(p);
    // The zero timer lets the QML call that asked for this return first; the signal is then raised
    // from the event loop.
    QTimer::singleShot(0, [] { std::raise(SIGSEGV); });
}
