#pragma once

#include <QRunnable>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Hands one usage event to the event-sender program, on the usage-event pool. The program gets
// the event as an argument list, so no value can change what the others mean.
class AliyunInfo : public QRunnable
{
public:
    AliyunInfo(const QString &senderPath, const QString &window, const QString &activity,
               const QVariantMap &attributeMap, const QString &source);

    void run() override;
    void startSender(const QString &window, const QString &source, const QString &activity,
                     const QString &attribute) const;

    // "/SendInfo", then "Window", "Source", "Activity" and "Attribute" each followed by its
    // value, in this order, each only when its value is not empty.
    static QStringList senderArguments(const QString &window, const QString &source, const QString &activity,
                                       const QString &attribute);

private:
    QString m_senderPath;
    QString window;
    QString activity;
    QVariantMap attributeMap;
    QString source;
};
