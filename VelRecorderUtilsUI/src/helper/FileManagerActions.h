#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <functional>

// Shows files and folders in the user's file manager: the freedesktop FileManager1 service on
// the session bus first, else "xdg-open" of the folder. Programs are always started with an
// argument list, and every path is made absolute first, so no path can read as an option or an
// address.
class FileManagerActions
{
public:
    // Starts a program detached; true when it started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    static const QString kService;   // "org.freedesktop.FileManager1"
    static const QString kObjectPath;
    static constexpr int kCallTimeoutMs = 5000;

    FileManagerActions(const QDBusConnection &bus, Launcher launcher);
    // The session bus and QProcess::startDetached.
    static FileManagerActions forSession();

    // False for an empty path (nothing is started) or when neither way started anything.
    bool openFolderAndSelectFile(const QString &filePath) const;
    // Opens the path with the desktop's handler for it (a folder in the file manager).
    void openDir(const QString &path) const;
    // Selects an existing file or folder, else opens the folder the path names.
    void locationFile(const QString &filePath) const;

private:
    bool callFileManager(const QString &method, const QString &path) const;

    QDBusConnection m_bus;
    Launcher m_launcher;
};
