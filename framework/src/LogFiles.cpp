/*
 * Formats each Qt message as one line and appends it to the file of its day, opening and closing
 * that file for every message. A message that cannot be written is dropped without a report. The
 * font loader is independent of this path, apart from sending its own results through qDebug().
 */
#include "LogFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QTextStream>
#include <QTime>

#include <sys/stat.h>

namespace {
// Debug lines have an empty label, so the label alone cannot mark an unknown type; that is what
// known is for.
QString labelFor(QtMsgType type, bool *known)
{
    *known = true;
    switch (type) {
    case QtDebugMsg:
        return QString();
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal   :");
    case QtInfoMsg:
        return QStringLiteral("Info   :");
    }
    *known = false;
    return QString();
}

// The mode is set only when the folder is created here, and only on the last folder of the path;
// an existing folder is accepted as it is.
bool ensurePrivateFolder(const QString &folder)
{
    if (QDir(folder).exists())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // Log lines can carry paths and device names: keep them to the user.
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    return true;
}
} // namespace

namespace LogFiles {

QString logFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/Tarvoli/Recorder/OrvaneLogs");
}

QString logFilePath(QtMsgType type, const QDate &date)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = type == QtWarningMsg ? QStringLiteral("/%1_warning.txt") : QStringLiteral("/%1.txt");
    return logFolder() + name.arg(day);
}

// The empty third field leaves two spaces before the message: a warning "disk" at 09:05:07 gives
// "Warning: 09:05:07  disk". A debug line starts with a space, so an empty result can only mean an
// unknown type.
QString formatLine(QtMsgType type, const QTime &time, const QString &message)
{
    bool known = false;
    const QString label = labelFor(type, &known);
    if (!known)
        return QString();
    // One pass, so "%1" inside the message stays as it is.
    return QStringLiteral("%1 %2 %3 %4").arg(label, time.toString(Qt::TextDate), QString(), message);
}

} // namespace LogFiles

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);

    // One time stamp serves both the line and the file name, so a line written around midnight
    // lands in the file of the day it shows.
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = LogFiles::formatLine(type, now.time(), message);
    if (line.isEmpty() || !ensurePrivateFolder(LogFiles::logFolder()))
        return;
    QFile file(LogFiles::logFilePath(type, now.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << line << "\r\n";
    stream.flush();
}

// Needs the application object, for the program folder and for the font database. A font that
// fails to load is logged and the loop goes on.
void loadIconFonts()
{
    const QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/");
    const QString iconFont = base + QStringLiteral("iconfont.ttf");
    if (QFile::exists(iconFont))
        qDebug() << "add icon font:" << QFontDatabase::addApplicationFont(iconFont);
    else
        qDebug() << "icon font not exist!";

    const QDir fontDir(base + QStringLiteral("NaroFonts/"));
    const QStringList fonts = fontDir.entryList({QStringLiteral("*.ttf")}, QDir::NoFilter, QDir::Unsorted);
    for (const QString &name : fonts) {
        if (QFontDatabase::addApplicationFont(fontDir.filePath(name)) == -1)
            qDebug() << "Font loaded failed." << name;
    }
}
