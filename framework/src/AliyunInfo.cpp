/*
 * Turns one usage event into the command line of a separate sender program and starts that program
 * detached. run() packs the attributes into compact JSON and passes them to startSender(), which
 * checks the program path and gets the arguments from senderArguments(). Failures are only logged;
 * the code that queued the event hears nothing of them.
 */
#include "AliyunInfo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

AliyunInfo::AliyunInfo(const QString &senderPath, const QString &window, const QString &activity,
                       const QVariantMap &attributeMap, const QString &source)
    : m_senderPath(senderPath)
    , window(window)
    , activity(activity)
    , attributeMap(attributeMap)
    , source(source)
{
    // The pool deletes the object after run(), so whoever queued it must not use it afterwards.
    setAutoDelete(true);
}

QStringList AliyunInfo::senderArguments(const QString &window, const QString &source, const QString &activity,
                                        const QString &attribute)
{
    QStringList arguments{QStringLiteral("/SendInfo")};
    const auto add = [&arguments](const char *keyword, const QString &value) {
        if (!value.isEmpty())
            arguments << QString::fromLatin1(keyword) << value;
    };
    add("Window", window);
    add("Source", source);
    add("Activity", activity);
    add("Attribute", attribute);
    return arguments;
}

void AliyunInfo::run()
{
    // An empty map becomes "{}", which is not empty text, so events sent through run() carry
    // "Attribute" even without attributes.
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(attributeMap)).toJson(QJsonDocument::Compact);
    startSender(window, source, activity, QString::fromUtf8(json));
}

void AliyunInfo::startSender(const QString &window, const QString &source, const QString &activity,
                             const QString &attribute) const
{
    // Only an absolute path: a bare name would be looked up in PATH.
    const QFileInfo program(m_senderPath);
    if (m_senderPath.isEmpty() || QDir::isRelativePath(m_senderPath) || !program.isFile()) {
        qWarning() << "[AliyunInfo] Selvandi.exe not found at:" << m_senderPath;
        return;
    }
    // Success means only that the program started; its exit code is not seen.
    if (!QProcess::startDetached(m_senderPath, senderArguments(window, source, activity, attribute)))
        qWarning() << "[AliyunInfo] Failed to start:" << m_senderPath;
}
