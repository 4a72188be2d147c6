#pragma once

#include <QString>
#include <QUrl>

class InfoEvent;
class NaroSettings;
class QQmlApplicationEngine;

// Start-up steps that the recorder and the editor share.
namespace ProgramSetup {

// Before the application object: every OpenGL context of the process in one share group,
// and Qt Quick on OpenGL, so textures made by the compositor can be shown by the scene graph.
void prepareGraphics();

// Before the first window, for a program whose scenes are flat: Qt Quick without a depth
// buffer. Its 2D pictures are the same; a frame no longer clears one, which in software OpenGL
// is about half the cost of a screen-sized window's frame. A QSG_NO_DEPTH_BUFFER already set
// in the environment is kept.
void dropDepthBuffer();

// The folders where both programs look for QML modules, in this order:
// "<program folder>/../Resources/qml", then "<program folder>/qml".
void addQmlImportPaths(QQmlApplicationEngine &engine);

// Initialises the process's usage events with the OEM value, the build number and
// "<program folder>/AliyunConfig.ini".
InfoEvent *initializeUsageEvents(NaroSettings &settings);

// Initialises the process's usage events with the OEM value, the build number and
// "<program folder>/AliyunConfig.ini", and hands them to QML as "gOrvaneInfoEvent".
InfoEvent *startUsageEvents(NaroSettings &settings, QQmlApplicationEngine &engine);

// Ends the event loop with -1 when the root file yields no object.
void exitWhenRootFails(QQmlApplicationEngine &engine, const QUrl &rootUrl);

} // namespace ProgramSetup
