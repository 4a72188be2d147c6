/*
 * Stores what is known about a camera and tells listeners about changes, and separately judges
 * from a name whether a camera is virtual. The two halves are not linked: setDisplayName leaves
 * isVirtual alone, so a caller that wants the flag to follow the name has to pass the result of
 * isVirtualCameraName to setIsVirtual. The setters signal only when PropertyAssign::assign returns
 * true.
 */
#include "CameraInfo.h"

#include "values/PropertyAssign.h"

#include <QStringList>

CameraInfo::CameraInfo() = default;

void CameraInfo::setDeviceId(const QString &deviceId)
{
    if (PropertyAssign::assign(m_deviceId, deviceId))
        emit deviceIdChanged();
}

void CameraInfo::setDisplayName(const QString &displayName)
{
    if (PropertyAssign::assign(m_displayName, displayName))
        emit displayNameChanged();
}

void CameraInfo::setIndex(int index)
{
    if (PropertyAssign::assign(m_index, index))
        emit indexChanged();
}

void CameraInfo::setIsVirtual(bool isVirtual)
{
    if (PropertyAssign::assign(m_isVirtual, isVirtual))
        emit isVirtualChanged();
}

void CameraInfo::setIsBuiltin(bool isBuiltin)
{
    if (PropertyAssign::assign(m_isBuiltin, isBuiltin))
        emit isBuiltinChanged();
}

bool isVirtualCameraName(const QString &name)
{
    // Built once, on the first call, and shared by later ones. Entries must be lower case, because
    // they are compared with a lowered name.
    static const QStringList words = {
        QStringLiteral("obs"), QStringLiteral("virtual"), QStringLiteral("manycam"),
        QStringLiteral("xsplit"), QStringLiteral("snap camera"), QStringLiteral("ndi"),
        QStringLiteral("droidcam"), QStringLiteral("iriun"), QStringLiteral("epoccam"),
        QStringLiteral("camo"), QStringLiteral("mmhmm"), QStringLiteral("streamlabs"),
        QStringLiteral("prism"), QStringLiteral("vcam"), QStringLiteral("newtek"),
        QStringLiteral("avatarify"), QStringLiteral("chromacam"), QStringLiteral("splitcam"),
        QStringLiteral("e2esoft"), QStringLiteral("youcam"), QStringLiteral("webcamoid"),
        QStringLiteral("logi capture"), QStringLiteral("nvidia broadcast"),
    };
    const QString lower = name.toLower();
    // One hit anywhere in the name is enough: "OBS Virtual Camera" becomes "obs virtual camera"
    // and matches at the first entry, "obs". An empty name matches none and gives false.
    for (const QString &word : words) {
        if (lower.contains(word, Qt::CaseSensitive))
            return true;
    }
    return false;
}
