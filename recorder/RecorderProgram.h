#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class COrvaneApplication;
class OrvaneEngine;
class QQmlApplicationEngine;
class RecordServiceSourceImpl;
class SystemTrayIcon;

// The recorder from its QML engine to its exit: start() builds everything the screens need and
// puts the root screen and the tray icon up; finish() runs the exit path after the event loop.
class RecorderProgram
{
public:
    static const QUrl kRootUrl;             // "qrc:/qml/main.qml"

    RecorderProgram(COrvaneApplication &app, bool debug);
    ~RecorderProgram();

    void start();
    // Releases the single instance, sends the exit event (not at the end of the session, 143),
    // logs the exit code and destroys the tray and the QML engine. Returns exitCode.
    int finish(int exitCode);

    // "<program folder>/../Resources/OrvaneImageRes.rcc"
    static QString imagePackPath();
    // Registers the pack when the file exists; a pack that does not register is logged.
    static bool registerImagePack(const QString &path);

    QQmlApplicationEngine *qmlEngine() const { return m_qmlEngine.get(); }
    RecordServiceSourceImpl *recordService() const { return m_recordService; }
    OrvaneEngine *engine() const { return m_engine; }
    SystemTrayIcon *tray() const { return m_tray.get(); }

private:
    COrvaneApplication &m_app;
    const bool m_debug;
    std::unique_ptr<QQmlApplicationEngine> m_qmlEngine;
    RecordServiceSourceImpl *m_recordService = nullptr;
    OrvaneEngine *m_engine = nullptr;
    std::unique_ptr<SystemTrayIcon> m_tray;
};
