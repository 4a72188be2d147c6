#pragma once

class NaroSettings;
class OrvaneEngine;
class QQmlApplicationEngine;
class QQmlImageProviderBase;
class RecordServiceSourceImpl;

// Everything the recorder's screens see of the program: the one place where its QML
// registrations and context properties are made.
namespace RecorderRegistrations {

struct ContextObjects
{
    NaroSettings *settings = nullptr;
    RecordServiceSourceImpl *recordService = nullptr;
    bool debug = false;
};

// The core's image provider under the id "orvane"; the engine takes ownership.
void addImageProvider(QQmlApplicationEngine &qml, QQmlImageProviderBase *provider);
// The engine object as the singleton "OrvaneEngine" 1.0, then the program's own types.
void registerTypes(OrvaneEngine *engine);
// The context properties of the root context, in the order the screens expect them.
void setContextProperties(QQmlApplicationEngine &qml, const ContextObjects &objects);

} // namespace RecorderRegistrations
