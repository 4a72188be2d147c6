#pragma once

#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

class IInfoEvent;
class NaroSettings;
class OrvaneEngine;
class QAbstractItemModel;

// The usage events of one run of the recorder: what the machine offers at start, and how the
// run ended.
namespace RecorderUsageEvents {

// "screen<N>(<W>x<H>)" per screen: logical size times the device pixel ratio, halves away from zero.
QString screenText(int number, const QSizeF &logicalSize, qreal devicePixelRatio);
// One "<prefix><N>(<name>)" per row of the model, named by its role roleName.
QStringList rowTexts(const QAbstractItemModel *model, const QByteArray &roleName, const QString &prefix);

// The properties of "Info_Start" for the application's screens and the two device lists.
QVariantMap startProperties(const QAbstractItemModel *microphones, const QAbstractItemModel *cameras);
// The properties of "Info_Exit".
QVariantMap exitProperties(uint seconds, uint exitCode);

// "Info_Start" (analytics and basic) and, on the first start of this settings file, "Info_FirstRun".
void sendStartEvents(IInfoEvent &events, NaroSettings &settings, const QAbstractItemModel *microphones,
                     const QAbstractItemModel *cameras);
void sendStartEvents(OrvaneEngine *engine);
void sendExitEvent(IInfoEvent &events, uint seconds, uint exitCode);
void sendExitEvent(uint seconds, uint exitCode);

} // namespace RecorderUsageEvents
