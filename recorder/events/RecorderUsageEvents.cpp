/*
 * Builds and sends the reports for the start and the end of a run. The property builders turn
 * screens, device models and exit data into maps without sending anything; the send functions pass
 * those maps to an IInfoEvent. The overloads without an IInfoEvent fetch the shared instances and
 * forward to the others, which work on whatever objects the caller supplies.
 */
#include "RecorderUsageEvents.h"

#include "InfoEvent.h"
#include "NaroSettings.h"
#include "devices/CameraListModel.h"
#include "devices/MicrophoneListModel.h"
#include "engine/OrvaneEngine.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace RecorderUsageEvents {

namespace {
const QString kFirstStartKey = QStringLiteral("first-start");

int roleNamed(const QAbstractItemModel *model, const QByteArray &roleName)
{
    // roleNames() is keyed by role number, so finding a name takes a walk through the hash. -1
    // stands for a name the model does not have.
    const QHash<int, QByteArray> roles = model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == roleName)
            return it.key();
    }
    return -1;
}
} // namespace

QString screenText(int number, const QSizeF &logicalSize, qreal devicePixelRatio)
{
    // std::lround rounds halves away from zero.
    const long width = std::lround(logicalSize.width() * devicePixelRatio);
    const long height = std::lround(logicalSize.height() * devicePixelRatio);
    // A 1366x768 screen at a ratio of 1.25 measures 1707.5x960, which gives screen1(1708x960).
    return QStringLiteral("screen%1(%2x%3)").arg(number).arg(width).arg(height);
}

QStringList rowTexts(const QAbstractItemModel *model, const QByteArray &roleName, const QString &prefix)
{
    QStringList texts;
    // No model counts as no devices: the list is empty and startProperties() reports 0.
    if (!model)
        return texts;
    const int role = roleNamed(model, roleName);
    for (int row = 0; row < model->rowCount(); ++row) {
        // A row is listed even when the role is missing, as in mic1(), so the count still matches
        // the rows.
        const QString name = role < 0 ? QString() : model->index(row, 0).data(role).toString();
        // The name goes in last: each arg() replaces the lowest marker left in the text, so a %1
        // inside a device name is not filled in.
        texts << QStringLiteral("%1%2(%3)").arg(prefix).arg(row + 1).arg(name);
    }
    return texts;
}

QVariantMap startProperties(const QAbstractItemModel *microphones, const QAbstractItemModel *cameras)
{
    QStringList screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (int i = 0; i < all.size(); ++i)
        screens << screenText(i + 1, all.at(i)->size(), all.at(i)->devicePixelRatio());
    const QStringList mics = rowTexts(microphones, QByteArrayLiteral("deviceName"), QStringLiteral("mic"));
    const QStringList cams = rowTexts(cameras, QByteArrayLiteral("cameraDisplayName"), QStringLiteral("camera"));
    // Counts are taken from the finished lists, so each number agrees with the list beside it.
    return {
        {QStringLiteral("e_screen_number_vrx"), int(screens.size())},
        {QStringLiteral("e_screen_resolution_vrx"), screens},
        {QStringLiteral("e_mic_number_vrx"), int(mics.size())},
        {QStringLiteral("e_mic_type_vrx"), mics},
        {QStringLiteral("e_camera_number_vrx"), int(cams.size())},
        {QStringLiteral("e_camera_type_vrx"), cams},
    };
}

QVariantMap exitProperties(uint seconds, uint exitCode)
{
    // 143 is the end of the desktop session, not a failure of ours.
    const bool success = exitCode == 0 || exitCode == 143;
    return {
        {QStringLiteral("e_duration_vrx"), seconds},
        {QStringLiteral("e_code"), exitCode},
        {QStringLiteral("e_status"), success ? QStringLiteral("Success") : QStringLiteral("Failed")},
    };
}

void sendStartEvents(IInfoEvent &events, NaroSettings &settings, const QAbstractItemModel *microphones,
                     const QAbstractItemModel *cameras)
{
    events.sendInfoEx(QString(), QStringLiteral("Info_Start"), startProperties(microphones, cameras));
    events.sendInfo(QStringLiteral("Launch"), QStringLiteral("Info_Start"),
                    {{QStringLiteral("VersionNum"), QCoreApplication::applicationVersion()},
                     {QStringLiteral("Build"), settings.buildNumber()}});
    // The fallback true makes a key not yet stored count as a first start. The flag is cleared
    // after sending, so later starts with these settings skip the event.
    if (settings.naroValue(kFirstStartKey, true).toBool()) {
        events.sendInfoEx(QString(), QStringLiteral("Info_FirstRun"));
        settings.setNaroValue(kFirstStartKey, false);
    }
}

void sendStartEvents(OrvaneEngine *engine)
{
    // A null engine gives two null models, so the start is still sent, with no devices.
    sendStartEvents(*InfoEvent::instance(), *NaroSettings::instance(),
                    engine ? engine->microphoneListModel() : nullptr, engine ? engine->cameraListModel() : nullptr);
}

void sendExitEvent(IInfoEvent &events, uint seconds, uint exitCode)
{
    events.sendInfoEx(QString(), QStringLiteral("Info_Exit"), exitProperties(seconds, exitCode));
    events.sendInfo(QStringLiteral("Exit"), QStringLiteral("Info_Exit"));
}

void sendExitEvent(uint seconds, uint exitCode)
{
    sendExitEvent(*InfoEvent::instance(), seconds, exitCode);
}

} // namespace RecorderUsageEvents
