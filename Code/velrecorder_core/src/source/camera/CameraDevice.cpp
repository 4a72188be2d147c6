#include "CameraDevice.h"

#include <QStringList>

bool cameraDeviceIdLooksVirtual(const QString &deviceId)
{
    const QString id = deviceId.toLower();
    for (const char *word : {"virtual", "obs", "sw:", "{860bb310"}) {
        if (id.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

bool cameraNameLooksVirtual(const QString &name)
{
    static const QStringList words = {
        QStringLiteral("obs"), QStringLiteral("virtual"), QStringLiteral("manycam"), QStringLiteral("xsplit"),
        QStringLiteral("snap camera"), QStringLiteral("ndi"), QStringLiteral("droidcam"), QStringLiteral("iriun"),
        QStringLiteral("epoccam"), QStringLiteral("camo"), QStringLiteral("mmhmm"), QStringLiteral("streamlabs"),
        QStringLiteral("prism"), QStringLiteral("vcam"), QStringLiteral("newtek"), QStringLiteral("avatarify"),
        QStringLiteral("chromacam"), QStringLiteral("splitcam"), QStringLiteral("e2esoft"), QStringLiteral("youcam"),
        QStringLiteral("webcamoid"), QStringLiteral("logi capture"), QStringLiteral("nvidia broadcast"),
    };
    const QString lower = name.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}
