#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// Every diagnostic line of the process goes to a dated file in the per-user log folder:
// "<yyyy-MM-dd>.txt" for debug, info, critical and fatal lines, "<yyyy-MM-dd>_warning.txt" for
// warnings. Lines of all threads and of both programs interleave whole, one append each.

// Installed with qInstallMessageHandler before the application object exists.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

namespace LogFiles {
// The log folder: "<user cache>/Tarvoli/Recorder/OrvaneLogs", private to the user (0700). It
// does not depend on the application object, which may not exist yet when the first line comes.
QString logFolder();
QString logFilePath(QtMsgType type, const QDate &date);
// One line as written, without its line end; empty for an unknown message type.
QString formatLine(QtMsgType type, const QTime &time, const QString &message);
} // namespace LogFiles

// Adds "<program folder>/../Resources/iconfont.ttf" and every "*.ttf" in
// "<program folder>/../Resources/NaroFonts/" to the application fonts.
void loadIconFonts();
