/*
 * Shows files and folders in the desktop's file manager. openFolderAndSelectFile asks the D-Bus
 * service first and falls back to the opener program when that call fails, while openDir goes
 * straight to the opener. locationFile chooses between the two by whether the file exists. The bus
 * and the launcher are passed in, so these choices do not depend on a particular session.
 */
#include "FileManagerActions.h"

#include <QDBusMessage>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

const QString FileManagerActions::kService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerActions::kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");

namespace {
const QString kOpener = QStringLiteral("xdg-open");

QString absoluteClean(const QString &path)
{
    // Resolves ".." in the text alone, without following links: "/a/b/../c" becomes "/a/c".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

FileManagerActions::FileManagerActions(const QDBusConnection &bus, Launcher launcher)
    : m_bus(bus)
    , m_launcher(std::move(launcher))
{
}

FileManagerActions FileManagerActions::forSession()
{
    return FileManagerActions(QDBusConnection::sessionBus(), [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    });
}

bool FileManagerActions::callFileManager(const QString &method, const QString &path) const
{
    if (!m_bus.isConnected())
        return false;
    // The service name is also the name of the interface, hence its second use.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kService, method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread until the reply or the timeout.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qDebug() << "[QmlHelper] File manager service refused" << method << reply.errorMessage();
    return false;
}

bool FileManagerActions::openFolderAndSelectFile(const QString &filePath) const
{
    if (filePath.isEmpty())
        return false;
    const QString path = absoluteClean(filePath);
    const QFileInfo info(path);
    const bool folder = info.isDir();
    // ShowFolders opens the folder itself; ShowItems opens the parent with the item selected.
    if (callFileManager(folder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"), path))
        return true;
    // The opener cannot select a file, so it gets the folder around it. True then means only that
    // the opener was started.
    return m_launcher(kOpener, {folder ? path : info.path()});
}

void FileManagerActions::openDir(const QString &rawPath) const
{
    qDebug() << "open dir:" << rawPath;
    if (rawPath.isEmpty())
        return;
    QString path = rawPath;
    if (!path.startsWith(QLatin1Char('/')))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path = absoluteClean(path);
    qDebug() << "open dir real:" << path;
    m_launcher(kOpener, {path});
}

void FileManagerActions::locationFile(const QString &filePath) const
{
    if (filePath.isEmpty())
        return;
    // A file that is gone cannot be selected, so its folder is opened instead. For a bare "a.txt"
    // that is ".", which openDir turns into the current directory.
    if (QFileInfo::exists(filePath))
        openFolderAndSelectFile(filePath);
    else
        openDir(QFileInfo(filePath).path());
}
